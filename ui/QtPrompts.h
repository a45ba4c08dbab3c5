#pragma once

#include "ui/Prompts.h"

namespace qv
{

// Qt's message box, file dialog and menu loop.
class QtPrompts : public Prompts
{
public:
    void critical(QWidget *parent, const QString &text, const QString &title) override;
    void information(QWidget *parent, const QString &text, const QString &title) override;
    std::optional<QString> openFile(QWidget *parent, const OpenFileRequest &request) override;
    std::optional<ChosenSaveFile> saveFile(QWidget *parent, const SaveFileRequest &request) override;
    bool question(QWidget *parent, const QString &text, const QString &title) override;
    void popup(QMenu &menu, const QPoint &globalPos) override;
};

} // namespace qv
