// Soak test: many random menu commands in one process, with the poster
// table checked against a model after every command, quits and restarts in
// between, and resident memory sampled along the way.
//
// CTest runs 1,000 commands (QV_SOAK_COMMANDS=1000 in the test's environment).
// The long run, 10,000 commands, is the program's default:
//     QT_QPA_PLATFORM=offscreen ./tst_soak
// or any other length and seed (the seed is printed; a failure names it):
//     QT_QPA_PLATFORM=offscreen QV_SOAK_COMMANDS=50000 QV_SOAK_SEED=7 ./tst_soak
#include "TestEnv.h"

#include "core/Opacity.h"
#include "poster/PosterWindow.h"
#include "resources/UiText.h"
#include "ui/TransparencyDialog.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <unistd.h>

#include <algorithm>
#include <random>

using namespace qv;

namespace
{

#if defined(__SANITIZE_ADDRESS__)
// Decided at compile time, and used only to leave out the judgement of memory growth at the end of
// the run.
constexpr bool Sanitized = true; // the allocator's quarantine keeps freed memory resident
#else
constexpr bool Sanitized = false;
#endif

const QString Setting = QStringLiteral("Setting");
const QString Recent = QStringLiteral("Recent");

// The fallback stands in for an unset variable, for text and for zero or less. QV_SOAK_COMMANDS=0
// therefore runs the default length, and 0 cannot be chosen as a seed.
int environmentNumber(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

// Resident memory of this process in bytes.
qint64 residentBytes()
{
    // Linux gives the sizes here in pages, the resident count as the second field. With pages of
    // 4096 bytes, 2560 pages are 10,485,760 bytes. The result is -1 when the file cannot be read
    // or has too few fields.
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : -1;
}

// What the test expects of the window in one table slot.
struct Slot {
    // The defaults in this struct describe a new poster with nothing stored for it, so Slot{} is
    // the expectation for one. A closed poster keeps its slot with open set to false, so that the
    // index stays equal to the window number.
    bool open = true;
    QString file;             // PictureFileName
    QSize shown;              // the picture shown; empty: the built-in one
    quint8 opacity = 235;     // Alpha()
    quint8 saved = 0;         // the opacity the translucency switch gives back
    bool marked = true;       // mnuUseBlend
    // Kept apart from the opacity value: while false, the window system must report 255 whatever
    // the poster's own value is.
    bool opacityShown = true; // the window is drawn with its constant opacity
    quint8 zpos = 2;
};

// This array and the next are indexed by Slot::zpos: 0 is on top, 1 on the desktop, 2 free. Their
// order must match those numbers, which are also the ones stored under ZPosition.
const char *const Placements[] = {"mnuOnTop", "mnuOnDesktop", "mnuOnFree"};
const Stacking Stackings[] = {Stacking::Above, Stacking::Below, Stacking::Normal};

// Runs random commands on the real poster table and keeps a model of it in m_slots. Each command
// method changes the model and drives the program; step() then lets pending events run and
// compares the messages, and checkTable() compares every slot. The only source of chance is
// m_random, so a seed and a length repeat the same sequence of commands.
class Soak
{
public:
    explicit Soak(quint32 seed) : m_random(seed)
    {
        // The last entry is only a path. No file is written for it, and its empty size marks it as
        // missing wherever sizeOf() is used.
        m_pictures = {{m_env.writePicture(QStringLiteral("a.jpg"), QSize(50, 40)), QSize(50, 40)},
                      {m_env.writePicture(QStringLiteral("b.bmp"), QSize(30, 20), "BMP"), QSize(30, 20)},
                      {m_env.writePicture(QStringLiteral("c.jpg"), QSize(64, 48)), QSize(64, 48)},
                      {m_env.dir.filePath(QStringLiteral("gone.jpg")), QSize()}};
        // The first start opens window 0 with the built-in picture. Its size is taken now, to
        // recognise that picture later in posters whose expected size is empty.
        m_builtInSize = m_env.start().openPoster(0)->pictureView().picture().size();
        m_slots.resize(1);
    }

    int checks = 0;
    int restarts = 0;
    int limitRefusals = 0;
    QString problem; // the first failed expectation

    // A restart replaces the table, so fetch it anew through this method and keep no reference to
    // it or to its windows across restart().
    PosterTable &base() { return *m_env.table; }

    // Runs one random command; returns false once an expectation failed.
    bool step();
    // Quits from the menu and checks what the next run reads.
    bool finalQuit() { return quitAndCheck() && problem.isEmpty(); }
    bool checkTable();

private:
    // Only the first failure is kept, since later ones are often its consequences. The condition
    // is returned so that a caller can stop before using something that is missing.
    bool expect(bool condition, const QString &what)
    {
        ++checks;
        if (!condition && problem.isEmpty())
            problem = what;
        return condition;
    }
    // Gives 0 to n - 1, both included, so n must be at least 1.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }
    // The result is in ascending window order, so a window's position in it is its poster number.
    QList<qint16> openWindows() const
    {
        QList<qint16> open;
        for (qsizetype w = 0; w < m_slots.size(); ++w) {
            if (m_slots[w].open)
                open.append(qint16(w));
        }
        return open;
    }
    // Needs at least one open poster. closePoster() ensures this by never closing the last one.
    qint16 anyOpen()
    {
        const QList<qint16> open = openWindows();
        return open[pick(int(open.size()))];
    }
    QSize sizeOf(const QString &file) const
    {
        for (const auto &[path, size] : m_pictures) {
            if (path == file)
                return size;
        }
        return QSize();
    }
    // The missing file counts as one of ours too, as a command may have tried to open it.
    bool isOurs(const QString &file) const
    {
        return std::any_of(m_pictures.cbegin(), m_pictures.cend(),
                           [&file](const auto &picture) { return picture.first == file; });
    }
    // Messages are expected in the order they are added, and step() compares the whole list, so an
    // additional message fails as well as a lacking one.
    void expectMessage(const QString &text) { m_expectedMessages.append(text); }
    void restoreDialogTarget();

    void newPoster(qint16 w);
    void closePoster(qint16 w);
    void openPicture(qint16 w);
    void toggleTranslucency(qint16 w);
    void place(qint16 w);
    void openDialog(qint16 w);
    void finishDialog();
    void chooseRecent(qint16 w);
    void clearRecent(qint16 w);
    void flush();
    bool quitAndCheck();
    void restart();

    TestEnv m_env;
    std::mt19937 m_random;
    QList<std::pair<QString, QSize>> m_pictures; // the last one is missing
    QList<Slot> m_slots;
    QStringList m_expectedMessages;
    QSize m_builtInSize;
    // Set when the dialog is first asked for in a run and cleared by a restart. Until then
    // checkTable() does not touch the dialog.
    bool m_dialogMade = false;
    bool m_dialogOpen = false;
    // Has a meaning only while m_dialogOpen is true; finishing the dialog leaves the old number
    // here.
    qint16 m_dialogTarget = -1;
    quint8 m_dialogOldOpacity = 0;
};

bool Soak::step()
{
    const int open = int(openWindows().size());
    // New posters slightly more often than closes while few are open, so that
    // the table fills up and long runs reach the poster limit.
    const int weights[] = {12, open > 1 ? (open >= 128 ? 14 : 6) : 0, 12, 10, 10, 6, 6, 8, 3, 3};
    int total = 0;
    for (int weight : weights)
        total += weight;
    int roll = pick(total);
    int command = 0;
    // Walks through the weights until the roll falls within one. With five posters open a roll of
    // 20 leaves 8 after the first weight 12 and 2 after the 6 for closing; 2 is below 12, so
    // command 2 runs. A weight of 0 is always passed over.
    while (roll >= weights[command])
        roll -= weights[command++];
    // About one step in 500 becomes a restart in place of the command rolled.
    if (pick(500) == 0)
        command = -1;

    // Drawn for every command, including those that do not need a window.
    const qint16 w = anyOpen();
    switch (command) {
    case -1:
        restart();
        break;
    case 0:
        newPoster(w);
        break;
    case 1:
        closePoster(w);
        break;
    case 2:
        openPicture(w);
        break;
    case 3:
        toggleTranslucency(w);
        break;
    case 4:
        place(w);
        break;
    case 5:
        openDialog(w);
        break;
    case 6:
        finishDialog();
        break;
    case 7:
        chooseRecent(w);
        break;
    case 8:
        clearRecent(w);
        break;
    default:
        flush();
        break;
    }
    // What the event loop would do between two commands.
    QCoreApplication::processEvents();
    // processEvents() leaves deleteLater() requests pending outside a running event loop, so they
    // are sent here. Otherwise such objects would pile up over the run and distort the memory
    // samples.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QStringList shown;
    for (const auto &message : m_env.prompts.messages)
        shown << message.text;
    expect(shown == m_expectedMessages,
           QStringLiteral("messages [%1], expected [%2]")
               .arg(shown.join(QLatin1String(" | ")), m_expectedMessages.join(QLatin1String(" | "))));
    // Emptied after each step, so that a message is charged to the command that caused it.
    m_env.prompts.messages.clear();
    m_env.prompts.fileRequests.clear();
    m_expectedMessages.clear();
    return checkTable();
}

void Soak::newPoster(qint16 w)
{
    // Taken before the command runs, as it is the number the new window will get.
    const qint16 next = base().createdCount();
    base().openPoster(w)->runCommand(MenuItem::NewPoster);
    // The count includes windows closed since the start, so closing posters makes no room. Only a
    // restart does, because it numbers the open posters from 0 again.
    if (next >= PosterTable::NewPosterLimit) {
        ++limitRefusals;
        expectMessage(text::posterLimit());
        // The table is full: quit and start again from what was saved.
        restart();
        return;
    }
    // Its window number's keys are absent from the store: every default.
    m_slots.append(Slot{});
}

void Soak::closePoster(qint16 w)
{
    // The command then has no effect and the step only checks the table again.
    if (openWindows().size() < 2)
        return; // the last poster's close quits: only the final step does that
    base().openPoster(w)->runCommand(MenuItem::ClosePoster);
    m_slots[w].open = false;
}

void Soak::openPicture(qint16 w)
{
    // One choice more than there are pictures: with four entries, 0 to 3 pick a file and 4 cancels
    // the dialog, which must leave the poster as it was.
    const int choice = pick(int(m_pictures.size()) + 1);
    Slot &slot = m_slots[w];
    if (choice == m_pictures.size()) {
        m_env.prompts.nextFile.reset(); // the dialog is cancelled
    } else {
        const auto &[path, size] = m_pictures[choice];
        m_env.prompts.nextFile = path;
        // The poster takes the chosen name even if the file is missing. In that case only the name
        // changes and the picture shown before stays.
        slot.file = path;
        if (size.isEmpty())
            expectMessage(text::chosenFileMissing());
        else
            slot.shown = size;
    }
    base().openPoster(w)->runCommand(MenuItem::Open);
}

void Soak::toggleTranslucency(qint16 w)
{
    Slot &slot = m_slots[w];
    // Switching off remembers the opacity and goes to 255; switching on gives it back, so 235
    // becomes 255 and then 235 again. A poster that was already at 255 would show no change, so it
    // comes back at 180.
    if (slot.marked) {
        slot.saved = slot.opacity;
        slot.opacity = 255;
        slot.opacityShown = false;
    } else {
        slot.opacity = slot.saved == 255 ? 180 : slot.saved;
        slot.opacityShown = true;
    }
    slot.marked = !slot.marked;
    base().openPoster(w)->toggleTranslucency();
}

void Soak::place(qint16 w)
{
    const int zpos = pick(3);
    PosterWindow *poster = base().openPoster(w);
    if (zpos == 0)
        poster->setPlacement(Placement::OnTop);
    else if (zpos == 1)
        poster->setPlacement(Placement::OnDesktop);
    else
        poster->setPlacement(Placement::Free);
    m_slots[w].zpos = quint8(zpos);
}

// The dialog gives the poster it was loaded for the opacity it had then.
void Soak::restoreDialogTarget()
{
    // The poster may have been closed while the dialog was open for it; then there is nothing to
    // restore. The mark and opacityShown are left alone, only the value goes back.
    if (m_dialogTarget >= 0 && m_slots[m_dialogTarget].open)
        m_slots[m_dialogTarget].opacity = m_dialogOldOpacity;
}

void Soak::openDialog(qint16 w)
{
    // Asking again for the same window keeps the opacity remembered first. Moving to another
    // window acts like Cancel for the earlier one: if the dialog was loaded for window 3 at 235
    // and that poster was since switched to 255, opening it for window 5 puts window 3 back to
    // 235.
    if (!m_dialogOpen || m_dialogTarget != w) {
        if (m_dialogOpen)
            restoreDialogTarget();
        m_dialogOpen = true;
        m_dialogTarget = w;
        m_dialogOldOpacity = m_slots[w].opacity;
    }
    m_dialogMade = true;
    base().openPoster(w)->runCommand(MenuItem::TransparencyDialog);
}

void Soak::finishDialog()
{
    if (!m_dialogOpen)
        return;
    TransparencyDialog &dialog = base().transparencyDialog();
    const bool ok = pick(2) == 0;
    if (ok) {
        const int percent = pick(101);
        dialog.findChild<QSlider *>(QStringLiteral("SliderBlend"))->setValue(percent);
        // OK has no effect on a poster closed in the meantime. For an open one it sets the value
        // and the mark but not opacityShown: after the switch turned translucency off, the window
        // is still expected to be drawn opaque until the switch turns it on or a restart.
        if (m_slots[m_dialogTarget].open) {
            m_slots[m_dialogTarget].marked = true;
            m_slots[m_dialogTarget].opacity = opacityFromPercent(percent);
        }
    } else {
        restoreDialogTarget();
    }
    // The slider has to be set before this click, as OK applies its position.
    dialog.findChild<QPushButton *>(ok ? QStringLiteral("cmdOK") : QStringLiteral("cmdCancel"))->click();
    m_dialogOpen = false;
}

void Soak::chooseRecent(qint16 w)
{
    PosterWindow *poster = base().openPoster(w);
    // The entries are taken from the window's real menu, since the model keeps no recent list.
    // Only visible items can be chosen by a user.
    QList<int> shown;
    for (int i = 1; i <= PosterMenu::RecentItems; ++i) {
        if (menuItem(poster, QStringLiteral("mnuRecent(%1)").arg(i))->isVisible())
            shown.append(i);
    }
    if (shown.isEmpty())
        return; // nothing to choose in this window's menu
    const int index = shown[pick(int(shown.size()))];
    Slot &slot = m_slots[w];
    // Drops the three characters the menu puts in front of the path. The text is read before the
    // command runs, which may change the list.
    slot.file = menuItem(poster, QStringLiteral("mnuRecent(%1)").arg(index))->text().mid(3);
    const QSize size = sizeOf(slot.file);
    // A recent file that is gone gives another message than one chosen in the file dialog, but the
    // outcome is the same: new name, old picture.
    if (size.isEmpty())
        expectMessage(text::openFailed());
    else
        slot.shown = size;
    poster->runCommand(MenuItem::Recent, index);
}

void Soak::clearRecent(qint16 w)
{
    base().openPoster(w)->runCommand(MenuItem::ClearRecent);
}

void Soak::flush()
{
    // Writes the store in the middle of a run, then compares it with a second store opened on the
    // same file.
    expect(m_env.store->flush(), QStringLiteral("flush failed: ") + m_env.store->errorString());
    // The file contains what this run's store reads.
    const auto onDisk = m_env.reopenStore();
    for (int i = 1; i <= PosterMenu::RecentItems + 1; ++i) {
        const QString key = QString::number(i);
        expect(onDisk->read(Recent, key) == m_env.store->read(Recent, key),
               QStringLiteral("recent key %1 differs on disk").arg(key));
    }
}

bool Soak::quitAndCheck()
{
    // Taken before the quit, so the windows that were open can be matched with the keys written
    // for them.
    const QList<qint16> open = openWindows();
    base().openPoster(open.first())->runCommand(MenuItem::Exit);
    // The count of ends runs on across restarts, and restarts is raised only after this check. At
    // the third quit restarts is 2, so 3 ends are expected.
    expect(m_env.ended == restarts + 1 && m_env.endStatus == 0,
           QStringLiteral("the quit ended %1 times with status %2").arg(m_env.ended).arg(m_env.endStatus));
    const auto store = m_env.reopenStore();
    // The default is a text no key holds, so that an absent key differs from an empty value, such
    // as the LastPicture of a poster with the built-in picture.
    auto read = [&](const QString &key) { return store->read(Setting, key, QStringLiteral("<absent>")); };
    expect(read(QStringLiteral("PosterCount")) == QString::number(open.size()),
           QStringLiteral("PosterCount %1 after a quit with %2 posters")
               .arg(read(QStringLiteral("PosterCount")))
               .arg(open.size()));
    // Posters are saved without gaps: with windows 0, 2 and 5 open, window 5 is written as poster
    // 2.
    for (qsizetype p = 0; p < open.size(); ++p) {
        const Slot &slot = m_slots[open[p]];
        const QString n = QString::number(p);
        expect(read(QStringLiteral("LastPicture") + n) == slot.file,
               QStringLiteral("LastPicture%1 is %2, poster has %3")
                   .arg(n, read(QStringLiteral("LastPicture") + n), slot.file));
        expect(read(QStringLiteral("BlendFunction") + n) == QString::number(slot.opacity),
               QStringLiteral("BlendFunction%1 is %2").arg(n, read(QStringLiteral("BlendFunction") + n)));
        expect(read(QStringLiteral("ZPosition") + n) == QString::number(slot.zpos),
               QStringLiteral("ZPosition%1 is %2").arg(n, read(QStringLiteral("ZPosition") + n)));
        // No command moves a poster, so each one must still have the default position.
        expect(read(QStringLiteral("Left") + n) == QLatin1String("10") &&
                   read(QStringLiteral("Top") + n) == QLatin1String("10"),
               QStringLiteral("poster %1 moved").arg(n));
    }
    // A store from an earlier run may have held more posters. After a quit with three,
    // LastPicture3 must be gone.
    expect(read(QStringLiteral("LastPicture") + QString::number(open.size())) == QLatin1String("<absent>"),
           QStringLiteral("keys beyond the last poster"));
    return problem.isEmpty();
}

void Soak::restart()
{
    if (!quitAndCheck())
        return;
    // The next run: each saved poster comes back by its poster number.
    QList<Slot> restored;
    for (const Slot &slot : m_slots) {
        if (!slot.open)
            continue;
        // Only the file, the opacity and the placement survive a quit. The mark and opacityShown
        // start from their defaults, even for a poster whose translucency was switched off.
        Slot next;
        next.file = slot.file;
        // A poster that named the missing file but still showed an older picture comes back with
        // the built-in one, without a message.
        next.shown = sizeOf(slot.file);
        next.opacity = slot.opacity;
        next.zpos = slot.zpos;
        // A poster too faint to be seen is raised at the start, with a message for each: 4 becomes
        // 26, while 6 stays.
        if (next.opacity <= 5) {
            next.opacity = 26;
            expectMessage(text::lowOpacity());
        }
        restored.append(next);
    }
    // The old table and its pending deletions go first, then the store is opened anew from the
    // file, so the next run knows only what the quit wrote.
    m_env.table.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_env.store = m_env.reopenStore();
    m_env.start();
    ++restarts;
    m_slots = restored;
    m_dialogMade = m_dialogOpen = false;
    m_dialogTarget = -1;
}

bool Soak::checkTable()
{
    // A failure inside the command itself ends the check here, before a model that no longer fits
    // is compared.
    if (!problem.isEmpty())
        return false;
    const PosterTable &b = *m_env.table;
    const QList<qint16> open = openWindows();
    const QString at = QStringLiteral(" (window %1)");
    expect(b.openPosterCount() == open.size(),
           QStringLiteral("openPosterCount() %1, open posters %2").arg(b.openPosterCount()).arg(open.size()));
    expect(b.createdCount() == m_slots.size() && b.createdCount() <= PosterTable::NewPosterLimit,
           QStringLiteral("createdCount() %1, windows made %2").arg(b.createdCount()).arg(m_slots.size()));
    if (m_dialogMade)
        expect((m_env.table->transparencyDialog().targetWindow() >= 0) == m_dialogOpen,
               QStringLiteral("the transparency dialog is %1").arg(m_dialogOpen ? "closed" : "open"));
    // Counts open posters only, so it falls behind the window number after the first closed one.
    qint16 number = 0;
    // Goes through the whole table and not just the slots in use, to find windows in places that
    // should be empty.
    for (qint16 w = 0; w < PosterTable::TableSize; ++w) {
        if (w >= m_slots.size() || !m_slots[w].open) {
            // Closed windows are removed, and no slot beyond the last is used.
            expect(!b.openPoster(w), QStringLiteral("a closed or unused slot holds a window") + at.arg(w));
            if (w < m_slots.size())
                expect(b.isClosed(w), QStringLiteral("not closed") + at.arg(w));
            continue;
        }
        const Slot &slot = m_slots[w];
        PosterWindow *poster = b.openPoster(w);
        // Stops here, as the checks below use the window.
        if (!expect(poster && !b.isClosed(w), QStringLiteral("an open poster is missing") + at.arg(w)))
            return false;
        const RecordingWindowSystem::Window state = m_env.windows.state(poster);
        expect(poster->windowNumber() == w, QStringLiteral("windowNumber()") + at.arg(w));
        expect(poster->posterNumber() == number,
               QStringLiteral("posterNumber() %1, expected %2").arg(poster->posterNumber()).arg(number) +
                   at.arg(w));
        ++number;
        expect(poster->isVisible(), QStringLiteral("hidden") + at.arg(w));
        expect(poster->opacity() == slot.opacity && state.opacity == (slot.opacityShown ? slot.opacity : 255),
               QStringLiteral("opacity %1 (shown %2), expected %3%4")
                       .arg(poster->opacity())
                       .arg(state.opacity)
                       .arg(slot.opacity)
                       .arg(slot.opacityShown ? "" : ", shown opaque") +
                   at.arg(w));
        expect(isMarked(poster, QStringLiteral("mnuUseBlend")) == slot.marked,
               QStringLiteral("translucency mark") + at.arg(w));
        expect(
            int(poster->placement()) == slot.zpos && slot.zpos <= 2 && state.stacking == Stackings[slot.zpos],
            QStringLiteral("Zpos %1, expected %2").arg(int(poster->placement())).arg(slot.zpos) + at.arg(w));
        // Exactly one of the three placement items may be marked, so the other two are checked to
        // be clear.
        for (int z = 0; z < 3; ++z)
            expect(isMarked(poster, QLatin1String(Placements[z])) == (z == slot.zpos),
                   QStringLiteral("placement mark %1").arg(QLatin1String(Placements[z])) + at.arg(w));
        expect(poster->pictureFile() == slot.file,
               QStringLiteral("picture file %1, expected %2").arg(poster->pictureFile(), slot.file) +
                   at.arg(w));
        const QSize shown = poster->pictureView().picture().size();
        expect(slot.shown.isEmpty() ? shown == m_builtInSize : shown == slot.shown,
               QStringLiteral("picture %1x%2").arg(shown.width()).arg(shown.height()) + at.arg(w));
    }
    // The recent list contains only opened files; key 6 is used only while the
    // entries are shifted.
    for (int i = 1; i <= PosterMenu::RecentItems + 1; ++i) {
        // The list's order is not modelled. An entry may be empty or one of the test's own paths,
        // and the key after the last item must be empty between commands.
        const QString path = m_env.store->read(Recent, QString::number(i));
        expect(path.isEmpty() ? true : i <= PosterMenu::RecentItems && isOurs(path),
               QStringLiteral("recent key %1 holds \"%2\"").arg(i).arg(path));
    }
    return problem.isEmpty();
}

} // namespace

class SoakTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void randomCommands();
};

void SoakTest::randomCommands()
{
    const int commands = environmentNumber("QV_SOAK_COMMANDS", 10000);
    const auto seed = quint32(environmentNumber("QV_SOAK_SEED", 20240611));
    constexpr int SampleEvery = 1000;
    qInfo("soak: %d commands, seed %u (QV_SOAK_COMMANDS, QV_SOAK_SEED)", commands, seed);

    Soak soak(seed);
    // The first sample is taken with one poster open, before any command; index 1 is the state
    // after the first 1,000 commands.
    QList<qint64> samples{residentBytes()};
    auto failure = [&](int done) {
        return QStringLiteral("seed %1, after command %2: %3").arg(seed).arg(done).arg(soak.problem);
    };
    // Checks the start itself, so that a failure there is not blamed on the first command.
    QVERIFY2(soak.checkTable(), qPrintable(failure(0)));
    for (int done = 1; done <= commands; ++done) {
        QVERIFY2(soak.step(), qPrintable(failure(done)));
        if (done % SampleEvery == 0)
            samples.append(residentBytes());
    }
    QVERIFY2(soak.finalQuit(), qPrintable(failure(commands)));

    QStringList megabytes;
    for (qint64 bytes : samples)
        megabytes << QString::number(double(bytes) / (1024 * 1024), 'f', 1);
    qInfo("soak: %d commands, %d invariant checks, %d restarts, %d new-poster refusals at the limit",
          commands, soak.checks, soak.restarts, soak.limitRefusals);
    qInfo("soak: resident MB at start and every %d commands: %s", SampleEvery,
          qPrintable(megabytes.join(QLatin1String(" "))));
    // The first thousand commands are a warm-up (fonts, image readers, the
    // dialog, the allocator's pools). After that the resident size still
    // follows the number of open posters, which varies, and freed memory is not
    // always returned to the system, so only a clear rise counts.
    if (samples.size() < 3) {
        qInfo("soak: too short a run to judge memory growth");
    } else if (Sanitized) {
        qInfo("soak: memory growth not judged under AddressSanitizer (LeakSanitizer checks leaks)");
    } else {
        const qint64 warm = samples[1];
        const qint64 last = samples.last();
        // The fixed 20 MB keep a small process from failing on noise. With 80 MB after the warm-up
        // the limit is 1.5 * 80 + 20 = 140 MB.
        QVERIFY2(double(last) <= 1.5 * double(warm) + 20.0 * 1024 * 1024,
                 qPrintable(QStringLiteral("seed %1: resident memory grew from %2 to %3 bytes")
                                .arg(seed)
                                .arg(warm)
                                .arg(last)));
    }
}

// The posters and the dialog are widgets, so this test needs a full QApplication and a platform
// plugin, such as offscreen.
QTEST_MAIN(SoakTest)
#include "tst_soak.moc"
