#pragma once

#include <QString>

// Every text the user sees, as the program shows it.
namespace qv::text
{

inline QString appTitle()
{
    return QStringLiteral("Quillmere Veilpane");
}

// Messages.
inline QString posterLimit()
{
    return QStringLiteral("ポスターを貼ることの出来る数は255枚までです");
}
inline QString posterLimitTitle()
{
    return QStringLiteral("ポスター数の上限 - Quillmere Veilpane");
}
inline QString lowAlpha()
{
    return QStringLiteral(
        "前回終了時の透明度が2%以下になっています。画像が認識不可能になってしまう可能性があります"
        "\r\n自動的に10%に設定します。");
}
inline QString openFailed()
{
    return QStringLiteral("ファイルが見つからないか、無効なファイルです");
}
// A picture that needs more memory than the loader allows for one picture.
inline QString pictureTooLarge()
{
    return QStringLiteral("画像が大きすぎて開けません");
}
inline QString chosenFileMissing()
{
    return QStringLiteral("ファイルが見つからないか無効なファイルです");
}
inline QString storeNotSaved(const QString &reason)
{
    return QStringLiteral(
               "ポスターの情報を保存できませんでした。前回保存した内容はそのまま残っています。\r\n\r\n") +
           reason;
}
inline QString storeNotSavedTitle()
{
    return QStringLiteral("保存できません - Quillmere Veilpane");
}

// The open-file dialog.
inline QString openDialogTitle()
{
    return QStringLiteral("画像ファイルを開く");
}
inline QString jpegFilter()
{
    return QStringLiteral("JPEG ファイル (*.jpg,*.jpeg)");
}
inline QString bitmapFilter()
{
    return QStringLiteral("ビットマップファイル (*.bmp)");
}

// Captions written while the program runs.
inline QString posterCountCaption()
{
    return QStringLiteral("表示されているのポスターの数: ");
}
inline QString posterNumberCaption()
{
    return QStringLiteral("現在のポスターの番号: ");
}

// The transparency dialog.
inline QString blendDialogTitle()
{
    return QStringLiteral("透明度の設定 - Quillmere Veilpane");
}
inline QString blendLabel()
{
    return QStringLiteral("透明度の設定(&L) :");
}
inline QString realTimeBlend()
{
    return QStringLiteral("設定時、表示している画像の透明度も変える(&R)");
}
inline QString cancelButton()
{
    return QStringLiteral("キャンセル");
}
inline QString okButton()
{
    return QStringLiteral("更新");
}

// Opacity that no compositor shows.
inline QString noCompositor()
{
    return QStringLiteral(
        "コンポジットマネージャーが動作していないため、透明度は表示されません。\r\n"
        "設定した透明度は保たれ、コンポジットマネージャー (picom など) を起動すると反映されます。");
}
inline QString noCompositorTitle()
{
    return QStringLiteral("透明度を表示できません - Quillmere Veilpane");
}

} // namespace qv::text
