/*
 * Walks the desktop portal through one screen share and ends by emitting a PipeWire file
 * descriptor, a node id, the picture size and a restore token. open() reads the portal's
 * properties, then CreateSession, SelectSources and Start follow, each sent by request() and
 * answered in onResponse(), before openRemote() fetches the descriptor. Nothing blocks: the calls
 * are asynchronous, and m_step says which answer is due. m_attempt grows on every open() and
 * close(), so an answer to an abandoned attempt is dropped. Failures pass through close(), which
 * returns the object to Idle, ready for another open().
 */
#include "sender/capture/wayland/ScreenCastPortal.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QRandomGenerator>

#include <fcntl.h>

namespace orva::sender::wayland {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kScreenCast = QStringLiteral("org.freedesktop.portal.ScreenCast");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");
const QString kSession = QStringLiteral("org.freedesktop.portal.Session");

// Response codes of a portal Request.
constexpr uint kResponseSuccess = 0;
constexpr uint kResponseCancelled = 1;

// Cursor modes of SelectSources.
constexpr uint kCursorHidden = 1;
constexpr uint kCursorEmbedded = 2;
// Persist mode 2: the choice outlives the program, so the user chooses once.
constexpr uint kPersistUntilRevoked = 2;

// Reads a D-Bus structure of two ints. A missing property or one of another type gives an invalid
// QSize (-1 x -1), so the size handed to started may be invalid.
QSize sizeProperty(const QVariant &value)
{
    if (!value.canConvert<QDBusArgument>())
        return {};
    // Must stay const: QDBusArgument picks its reading overloads of beginStructure() and
    // endStructure() on a const object, its writing ones otherwise.
    const QDBusArgument argument = value.value<QDBusArgument>();
    int width = 0;
    int height = 0;
    argument.beginStructure();
    argument >> width >> height;
    argument.endStructure();
    return QSize(width, height);
}

} // namespace

ScreenCastPortal::ScreenCastPortal(const QDBusConnection &bus, QObject *parent)
    : QObject(parent)
    , m_bus(bus)
{
}

// close() emits nothing, so destruction ends the session without a last signal.
ScreenCastPortal::~ScreenCastPortal()
{
    close();
}

// Drops whatever is in progress without a signal, then starts afresh. The wanted types and the
// token are stored because they are needed only when later answers arrive.
void ScreenCastPortal::open(uint sourceTypes, const QString &restoreToken)
{
    close();
    ++m_attempt;
    m_wantedTypes = sourceTypes;
    m_restoreToken = restoreToken;
    if (!m_bus.isConnected()) {
        fail(tr("세션 버스에 연결할 수 없어 화면 공유 포털을 쓸 수 없습니다"), true);
        return;
    }
    m_step = Step::Properties;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath,
                                                       QStringLiteral("org.freedesktop.DBus.Properties"),
                                                       QStringLiteral("GetAll"));
    call.setArguments({kScreenCast});
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    const quint64 attempt = m_attempt;
    // The watcher cannot be deleted directly inside its own signal, hence deleteLater(). With
    // `this` as context, the lambda no longer runs once the object is gone.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, attempt] {
        watcher->deleteLater();
        if (attempt != m_attempt || m_step != Step::Properties)
            return;
        const QDBusPendingReply<QVariantMap> reply = *watcher;
        if (reply.isError()) {
            fail(tr("화면 공유 포털(org.freedesktop.portal.ScreenCast)이 없습니다: %1").arg(reply.error().message()));
            return;
        }
        readProperties(reply.value());
    });
}

// Properties the portal does not report read as 0: version 0 later leaves out the cursor and
// persist options, and no source types at all means failure here.
void ScreenCastPortal::readProperties(const QVariantMap &properties)
{
    m_version = properties.value(QStringLiteral("version")).toUInt();
    m_cursorModes = properties.value(QStringLiteral("AvailableCursorModes")).toUInt();
    const uint offered = properties.value(QStringLiteral("AvailableSourceTypes")).toUInt();
    if ((m_wantedTypes & offered) == 0) {
        fail(m_wantedTypes == Window ? tr("이 데스크톱의 화면 공유로는 창을 고를 수 없습니다")
                                     : tr("이 데스크톱의 화면 공유로는 화면을 고를 수 없습니다"),
             true);
        return;
    }
    // Ask only for what both sides know: wanted 3 with 1 offered becomes 1, while wanted 2 with 1
    // offered gives 0 and has already failed above.
    m_wantedTypes &= offered;
    request(Step::CreateSession, QStringLiteral("CreateSession"), {},
            {{QStringLiteral("session_handle_token"), nextToken()}});
}

// Sends one portal method whose real result comes later as a Response signal. The call's own
// answer only names the request path or reports an error. One request is listened to at a time, so
// the previous path is dropped first.
void ScreenCastPortal::request(Step step, const QString &method, QVariantList arguments, QVariantMap options)
{
    forgetRequest();
    m_step = step;
    const QString token = nextToken();
    options.insert(QStringLiteral("handle_token"), token);
    // The Response may come before the call's own answer: listen on the path first.
    QString sender = m_bus.baseService().mid(1);
    // The portal builds the path from the caller's bus name without the colon and with dots as
    // underscores: ":1.42" gives ".../request/1_42/<token>". The token must be the same one sent
    // as handle_token, or the Response goes unheard.
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    m_requestPath = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
    m_bus.connect(kService, m_requestPath, kRequest, QStringLiteral("Response"), this,
                  SLOT(onResponse(uint, QVariantMap)));

    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kScreenCast, method);
    arguments.append(options);
    call.setArguments(arguments);
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    const quint64 attempt = m_attempt;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, attempt, step] {
        watcher->deleteLater();
        // The Response may have overtaken this answer and moved m_step on. Going further would
        // then replace the next request's path with this old one.
        if (attempt != m_attempt || m_step != step)
            return;
        const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
        if (reply.isError()) {
            fail(tr("화면 공유 포털 오류: %1").arg(reply.error().message()));
            return;
        }
        // Portals older than the handle_token convention answer on a path of their own.
        const QString path = reply.value().path();
        if (path != m_requestPath) {
            m_bus.disconnect(kService, m_requestPath, kRequest, QStringLiteral("Response"), this,
                             SLOT(onResponse(uint, QVariantMap)));
            m_requestPath = path;
            m_bus.connect(kService, m_requestPath, kRequest, QStringLiteral("Response"), this,
                          SLOT(onResponse(uint, QVariantMap)));
        }
    });
}

// Takes the result of the current request and sends the next one. m_step decides how the results
// are read, so it must still name the step that was asked for.
void ScreenCastPortal::onResponse(uint response, const QVariantMap &results)
{
    const Step step = m_step;
    forgetRequest();
    if (response != kResponseSuccess) {
        // The portal says 1 when the user cancelled the chooser, 2 for every other end,
        // which includes the desktop failing to start the cast.
        fail(response == kResponseCancelled ? tr("화면 공유가 취소되었습니다")
                                            : tr("데스크톱이 화면 공유를 거부했습니다"),
             response == kResponseCancelled);
        return;
    }
    switch (step) {
    case Step::CreateSession: {
        // The handle is accepted as an object path or as a plain string.
        const QVariant handle = results.value(QStringLiteral("session_handle"));
        m_session = handle.metaType() == QMetaType::fromType<QDBusObjectPath>() ? handle.value<QDBusObjectPath>()
                                                                                : QDBusObjectPath(handle.toString());
        // Listening starts before the chooser appears, so a session the desktop closes during the
        // setup is reported as failed.
        m_bus.connect(kService, m_session.path(), kSession, QStringLiteral("Closed"), this, SLOT(onSessionClosed()));
        QVariantMap options{{QStringLiteral("types"), m_wantedTypes}, {QStringLiteral("multiple"), false}};
        // The modes are bits: 3 selects the embedded cursor, 1 the hidden one, and with neither
        // bit set the option is left out for the portal to decide.
        if (m_version >= 2 && (m_cursorModes & kCursorEmbedded))
            options.insert(QStringLiteral("cursor_mode"), kCursorEmbedded);
        else if (m_version >= 2 && (m_cursorModes & kCursorHidden))
            options.insert(QStringLiteral("cursor_mode"), kCursorHidden);
        if (m_version >= 4) {
            options.insert(QStringLiteral("persist_mode"), kPersistUntilRevoked);
            if (!m_restoreToken.isEmpty())
                options.insert(QStringLiteral("restore_token"), m_restoreToken);
        }
        request(Step::SelectSources, QStringLiteral("SelectSources"), {QVariant::fromValue(m_session)}, options);
        break;
    }
    case Step::SelectSources:
        request(Step::Start, QStringLiteral("Start"), {QVariant::fromValue(m_session), QString()}, {});
        break;
    case Step::Start: {
        const QVariant streams = results.value(QStringLiteral("streams"));
        quint32 nodeId = 0;
        QSize size;
        bool found = false;
        if (streams.canConvert<QDBusArgument>()) {
            const QDBusArgument list = streams.value<QDBusArgument>();
            list.beginArray();
            while (!list.atEnd()) {
                quint32 node = 0;
                QVariantMap properties;
                list.beginStructure();
                list >> node >> properties;
                list.endStructure();
                // Only the first stream is used, but the others must still be read, since that is
                // what advances the list to its end.
                if (!found) {
                    nodeId = node;
                    size = sizeProperty(properties.value(QStringLiteral("size")));
                    found = true;
                }
            }
            list.endArray();
        }
        if (!found) {
            fail(tr("화면 공유 포털이 보낼 화면을 주지 않았습니다"));
            return;
        }
        openRemote(nodeId, size, results.value(QStringLiteral("restore_token")).toString());
        break;
    }
    case Step::Idle:
    case Step::Properties:
    case Step::OpenRemote:
    case Step::Running:
        break;
    }
}

// Turns the started session into a descriptor for PipeWire. This method answers directly, without
// a Response signal, so it does not go through request().
void ScreenCastPortal::openRemote(quint32 nodeId, QSize size, const QString &restoreToken)
{
    m_step = Step::OpenRemote;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kScreenCast,
                                                       QStringLiteral("OpenPipeWireRemote"));
    call.setArguments({QVariant::fromValue(m_session), QVariantMap()});
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    const quint64 attempt = m_attempt;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [=, this] {
        watcher->deleteLater();
        if (attempt != m_attempt || m_step != Step::OpenRemote)
            return;
        const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *watcher;
        // The reply closes its own descriptor when it is destroyed, so a duplicate is handed on.
        // The duplicate is numbered 3 or higher, clear of the standard streams, and is not
        // inherited across exec. Whoever receives started owns it and must close it.
        const int fd = reply.isError() || !reply.value().isValid()
                           ? -1
                           : ::fcntl(reply.value().fileDescriptor(), F_DUPFD_CLOEXEC, 3);
        if (fd < 0) {
            fail(tr("화면 공유 포털 오류: %1")
                     .arg(reply.isError() ? reply.error().message() : QStringLiteral("OpenPipeWireRemote")));
            return;
        }
        m_step = Step::Running;
        emit started(fd, nodeId, size, restoreToken);
    });
}

// The state is read before close() resets it to Idle: a running share reports ended, an unfinished
// setup reports failed, and an idle object says nothing.
void ScreenCastPortal::onSessionClosed()
{
    const bool wasRunning = m_step == Step::Running;
    const bool starting = m_step != Step::Idle && !wasRunning;
    // Emptied first so that close() does not send Close to a session that is already gone.
    m_session = QDBusObjectPath();
    close();
    if (wasRunning)
        emit ended(tr("데스크톱이 화면 공유를 끝냈습니다"));
    else if (starting)
        emit failed(tr("데스크톱이 화면 공유를 거부했습니다"), false);
}

// Closes before emitting, so a slot may call open() again straight away without its new attempt
// being torn down. `declined` is passed as true for a user's cancel, a missing bus and a source
// type the desktop does not offer. Callers must return right after this.
void ScreenCastPortal::fail(const QString &reason, bool declined)
{
    close();
    emit failed(reason, declined);
}

// May be called in any state, also twice in a row; with no request or session left it only resets
// the step and raises m_attempt.
void ScreenCastPortal::close()
{
    forgetRequest();
    ++m_attempt;
    m_step = Step::Idle;
    if (!m_session.path().isEmpty()) {
        m_bus.disconnect(kService, m_session.path(), kSession, QStringLiteral("Closed"), this, SLOT(onSessionClosed()));
        // The answer is not awaited, so a failing Close goes unnoticed.
        m_bus.asyncCall(QDBusMessage::createMethodCall(kService, m_session.path(), kSession, QStringLiteral("Close")));
        m_session = QDBusObjectPath();
    }
}

void ScreenCastPortal::forgetRequest()
{
    if (m_requestPath.isEmpty())
        return;
    m_bus.disconnect(kService, m_requestPath, kRequest, QStringLiteral("Response"), this,
                     SLOT(onResponse(uint, QVariantMap)));
    m_requestPath.clear();
}

QString ScreenCastPortal::nextToken()
{
    // Sixteen hex digits padded with zeros, so 255 gives "orva00000000000000ff". Letters and
    // digits alone keep the token valid as part of an object path.
    return QStringLiteral("orva%1").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
}

} // namespace orva::sender::wayland
