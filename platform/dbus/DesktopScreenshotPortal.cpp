// The desktop portal's Screenshot interface on the session bus.
// Screenshot(parent_window, options) returns a request object whose
// Response signal carries the picture's URI.
#include "platform/ScreenshotPortal.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QImageReader>
#include <QObject>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>

namespace qv
{

namespace
{
const QString Service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString DesktopPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString ScreenshotInterface = QStringLiteral("org.freedesktop.portal.Screenshot");
const QString RequestInterface = QStringLiteral("org.freedesktop.portal.Request");
// How long the portal may take, including any dialog it shows.
constexpr int AnswerTimeoutMs = 60000;

// Handles one request at a time; a set m_done marks it as under way. take() subscribes to the
// request's Response signal and then calls the portal. The request ends in finish(), reached from
// answered(), from a failed call or from the timer, whichever comes first.
class DesktopScreenshotPortal : public QObject, public ScreenshotPortal
{
    Q_OBJECT
public:
    void take(std::function<void(const QImage &, const QString &)> done) override
    {
        if (m_done) {
            // The second caller's done is never stored, so the request under way keeps its own.
            // With this as the context, the refusal is dropped if the portal object is destroyed
            // first.
            QTimer::singleShot(0, this,
                               [done] { done({}, QStringLiteral("a screenshot is already under way")); });
            return;
        }
        m_done = std::move(done);
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return finish({}, QStringLiteral("there is no session bus to reach the desktop portal"));
        // The request's path is derived from the token before the call, so
        // that the Response signal cannot arrive before we subscribe to it.
        const QString token = QStringLiteral("quillmere%1").arg(++m_requests);
        // A unique bus name such as ":1.42" loses its colon and has its dots replaced, giving
        // "1_42". The path listened to is then DesktopPath followed by /request/1_42/ and the
        // token.
        QString sender = bus.baseService().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        listen(QStringLiteral("%1/request/%2/%3").arg(DesktopPath, sender, token));

        QDBusMessage call = QDBusMessage::createMethodCall(Service, DesktopPath, ScreenshotInterface,
                                                           QStringLiteral("Screenshot"));
        const QVariantMap options{{QStringLiteral("handle_token"), token},
                                  {QStringLiteral("interactive"), false},
                                  {QStringLiteral("modal"), false}};
        call << QString() << options;
        // The call's reply brings only the request's path; the picture comes later with Response.
        // As a child of this object, the watcher goes with it if the portal is destroyed while the
        // call is pending.
        auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, AnswerTimeoutMs), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *watcher) {
            watcher->deleteLater();
            const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
            if (reply.isError())
                return finish({}, QStringLiteral("the desktop portal did not take a screenshot: %1 (%2)")
                                      .arg(reply.error().message(), reply.error().name()));
            // Older portals ignore handle_token and choose the path
            // themselves.
            if (reply.value().path() != m_requestPath)
                listen(reply.value().path());
        });
        m_timeout.setSingleShot(true);
        m_timeout.callOnTimeout(this, [this] {
            finish(
                {},
                QStringLiteral("the desktop portal did not answer within %1 s").arg(AnswerTimeoutMs / 1000));
        });
        // The timeout given to asyncCall() covers only the method's reply. This timer also covers
        // the wait for Response, which may never come.
        m_timeout.start(AnswerTimeoutMs);
    }

private Q_SLOTS:
    // The parameter types must match the signal's arguments and the text in each SLOT() below,
    // because the connection is made by signature at run time. A mismatch would compile and the
    // answer would never arrive.
    void answered(uint response, const QVariantMap &results)
    {
        if (response != 0)
            return finish({}, response == 1
                                  ? QStringLiteral("the screenshot was cancelled at the desktop portal")
                                  : QStringLiteral("the desktop portal could not take a screenshot"));
        // If the results hold no uri, this is an empty QUrl, which is not a local file, so the
        // request ends with an error below.
        const QUrl uri(results.value(QStringLiteral("uri")).toString());
        if (!uri.isLocalFile())
            return finish({},
                          QStringLiteral("the desktop portal gave no picture file (%1)").arg(uri.toString()));
        // The reader is kept in a variable so that its errorString() can still be asked after a
        // failed read.
        QImageReader reader(uri.toLocalFile());
        const QImage picture = reader.read();
        if (picture.isNull())
            return finish({}, QStringLiteral("the desktop portal's picture %1 does not read: %2")
                                  .arg(uri.toLocalFile(), reader.errorString()));
        finish(picture, {});
    }

private:
    // Moves the subscription to path, dropping the one before, so that a single request is heard
    // at a time. It runs first for the predicted path and again if the reply names a different
    // one.
    void listen(const QString &path)
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!m_requestPath.isEmpty())
            bus.disconnect(Service, m_requestPath, RequestInterface, QStringLiteral("Response"), this,
                           SLOT(answered(uint, QVariantMap)));
        m_requestPath = path;
        bus.connect(Service, path, RequestInterface, QStringLiteral("Response"), this,
                    SLOT(answered(uint, QVariantMap)));
    }

    // Stops the timer, ends the subscription and reports the result. A further call for the same
    // request finds m_done empty and reports nothing, so done runs at most once even if an error
    // and a timeout both get here.
    void finish(const QImage &picture, const QString &error)
    {
        m_timeout.stop();
        if (!m_requestPath.isEmpty())
            QDBusConnection::sessionBus().disconnect(Service, m_requestPath, RequestInterface,
                                                     QStringLiteral("Response"), this,
                                                     SLOT(answered(uint, QVariantMap)));
        m_requestPath.clear();
        // m_done is emptied before the call, so done may itself call take() without being told
        // that a screenshot is under way.
        if (auto done = std::exchange(m_done, nullptr))
            done(picture, error);
    }

    std::function<void(const QImage &, const QString &)> m_done;
    // The path whose Response is subscribed to, empty when there is none; listen() and finish()
    // need it to disconnect.
    QString m_requestPath;
    QTimer m_timeout;
    // Goes up with each request, so that each token, and the path predicted from it, differs from
    // the earlier ones.
    int m_requests = 0;
};
} // namespace

std::unique_ptr<ScreenshotPortal> createScreenshotPortal()
{
    // Creating the portal does not touch the bus; a missing bus or portal shows only as an error
    // from take().
    return std::make_unique<DesktopScreenshotPortal>();
}

} // namespace qv

#include "DesktopScreenshotPortal.moc"
