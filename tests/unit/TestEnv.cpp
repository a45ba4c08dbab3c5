/*
 * Runs the posters inside a test process and feeds them input. A test may seed the store file,
 * then starts the poster table on it, finds menu items by object name and sends mouse, key and
 * drag events straight to widgets, so their effects are visible when the call returns. The two
 * guards at the end change state of the whole process, its stderr and its descriptor limit, and
 * put it back when destroyed.
 */
#include "TestEnv.h"

#include "core/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QDragMoveEvent>
#include <QFile>
#include <QMimeData>
#include <QMouseEvent>
#include <QSettings>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

TestEnv::TestEnv() : store(std::make_unique<qv::IniSettingsStore>(storePath()))
{
}

TestEnv::~TestEnv()
{
    // The table goes first, while the window system, store and prompts it was given still exist.
    // Widgets it left to deleteLater() are then destroyed here instead of during a later test.
    table.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestEnv::seed(const QStringList &pairs)
{
    {
        // The inner block matters: QSettings writes the file at the latest when it is destroyed,
        // before the store is reopened below.
        QSettings ini(storePath(), QSettings::IniFormat);
        for (const QString &pair : pairs) {
            // Only the first '=' separates, so "Setting/a=b=c" stores "b=c" under "Setting/a".
            const qsizetype eq = pair.indexOf(QLatin1Char('='));
            ini.setValue(pair.left(eq), pair.mid(eq + 1));
        }
    }
    // This destroys the previous store, which a table made by start() refers to, so seeding comes
    // before start().
    store = std::make_unique<qv::IniSettingsStore>(storePath());
}

std::unique_ptr<qv::IniSettingsStore> TestEnv::reopenStore() const
{
    return std::make_unique<qv::IniSettingsStore>(storePath());
}

qv::PosterTable &TestEnv::start(qv::WindowSystem *windowSystem)
{
    table = std::make_unique<qv::PosterTable>(windowSystem ? *windowSystem : windows, *store, prompts);
    // The folder and the end handler are set before restoreAll(), so they are in place for
    // whatever restoring does.
    table->setPictureFolder(picturesPath(), storePath());
    table->setEndProgram([this](int status) {
        ++ended;
        endStatus = status;
    });
    table->restoreAll();
    return *table;
}

QString TestEnv::writePicture(const QString &name, QSize size, const char *format, QColor colour) const
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = dir.filePath(name);
    // The format argument decides the encoding, whatever suffix the name has.
    image.save(path, format);
    return path;
}

QString TestEnv::writeFile(const QString &name, const QByteArray &bytes) const
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

QAction *menuItem(qv::PosterWindow *poster, const QString &name)
{
    poster->menu(); // made when first needed
    return poster->findChild<QAction *>(name);
}

bool isMarked(qv::PosterWindow *poster, const QString &name)
{
    const QAction *item = menuItem(poster, name);
    return item && item->isChecked();
}

void choose(qv::PosterWindow *poster, const char *name)
{
    if (QAction *item = menuItem(poster, name))
        item->trigger();
}

// Code 5 is 1 + 4, which gives Shift and Alt.
Qt::KeyboardModifiers modifiersFromCode(int code)
{
    Qt::KeyboardModifiers modifiers;
    if (code & 1)
        modifiers |= Qt::ShiftModifier;
    if (code & 2)
        modifiers |= Qt::ControlModifier;
    if (code & 4)
        modifiers |= Qt::AltModifier;
    return modifiers;
}

void pressOn(QWidget *target, Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos)
{
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(pos), QPointF(target->mapToGlobal(pos)), button,
                      button, modifiers);
    QCoreApplication::sendEvent(target, &press);
}

void moveOver(QWidget *target, QPoint pos, Qt::KeyboardModifiers modifiers)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(pos), QPointF(target->mapToGlobal(pos)), Qt::NoButton,
                     Qt::NoButton, modifiers);
    QCoreApplication::sendEvent(target, &move);
}

void pressKey(QWidget *target, int key, Qt::KeyboardModifiers modifiers)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(target, &press);
}

void dragOver(QWidget *target, QPoint pos)
{
    QMimeData data;
    data.setText(QStringLiteral("dragged"));
    const auto actions = Qt::CopyAction | Qt::MoveAction;
    // Qt sends the move events only to a widget that accepted the enter event.
    QDragEnterEvent enter(pos, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDragMoveEvent move(pos, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
}

bool activate(QWidget *window)
{
    // Activate another window first, so that activating this one is a change.
    QWidget other;
    other.show();
    other.activateWindow();
    if (!QTest::qWaitForWindowActive(&other))
        return false;
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

namespace
{
// The handler that a capture replaced. There is one for the process, so captures must not overlap:
// a second would save programLinesToStderr here and make it call itself.
QtMessageHandler g_testHandler = nullptr;

// Qt Test puts every message into its own log. The program's lines are
// written to stderr as the program writes them, so that a capture sees them.
void programLinesToStderr(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (context.category && std::strcmp(context.category, qv::lcProgram().categoryName()) == 0) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(qFormatLogMessage(type, context, message)));
        std::fflush(stderr);
        return;
    }
    if (g_testHandler)
        g_testHandler(type, context, message);
}
} // namespace

StderrCapture::StderrCapture()
{
    m_file.open();
    // Flushed first, so that earlier output still goes to the real stderr.
    std::fflush(stderr);
    m_saved = ::dup(2);
    ::dup2(m_file.handle(), 2);
    g_testHandler = qInstallMessageHandler(programLinesToStderr);
}

QString StderrCapture::text()
{
    // Descriptor 2 shares its file offset with m_file, so it is detached before the seek;
    // otherwise later output would land at the moved position.
    restore();
    m_file.seek(0);
    return QString::fromUtf8(m_file.readAll());
}

void StderrCapture::restore()
{
    // text() may already have restored stderr when the destructor runs.
    if (m_saved < 0)
        return;
    qInstallMessageHandler(g_testHandler);
    std::fflush(stderr);
    ::dup2(m_saved, 2);
    ::close(m_saved);
    m_saved = -1;
}

NoDescriptorsLeft::NoDescriptorsLeft(int spare)
{
    // Lower the limit to a little above the number open now, so that taking
    // the rest is quick.
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    m_limit = limit.rlim_cur;
    // QDir::System is needed to count sockets and pipes, whose links here point to no real path.
    const auto open = rlim_t(QDir(QStringLiteral("/proc/self/fd"))
                                 .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
                                 .size());
    // With 20 counted the limit becomes 84, unless it was already lower.
    limit.rlim_cur = std::min(limit.rlim_cur, open + 64);
    ::setrlimit(RLIMIT_NOFILE, &limit);
    for (;;) {
        const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            // EMFILE means this process reached its own limit; another error would not prove that.
            m_exhausted = errno == EMFILE;
            break;
        }
        m_fds.append(fd);
    }
    release(spare);
}

NoDescriptorsLeft::~NoDescriptorsLeft()
{
    release(int(m_fds.size()));
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    // Only the soft limit was lowered, so the hard limit just read is kept.
    limit.rlim_cur = rlim_t(m_limit);
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

void NoDescriptorsLeft::release(int n)
{
    // Asking for more than are held closes them all and stops.
    for (int i = 0; i < n && !m_fds.isEmpty(); ++i)
        ::close(m_fds.takeLast());
}
