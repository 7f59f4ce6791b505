/*
 * Reads command lines from a descriptor and turns them into calls on the registry, the account
 * server and the relay. Input gathers in m_pending until a newline completes a line; run then
 * splits it into words, picks a handler and logs the outcome as "ok" or "error". Handlers return
 * success and put their result or their complaint into the same answer string. Where a command
 * concerns both stored data and a live socket, the registry changes first and the relay is told
 * afterwards.
 */
#include "tools/orva-dev-service/ControlConsole.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace orva::devservice {

namespace {

// Passed on to the relay as it is; in this file, watch matches it against the listed devices and
// revoke turns it down.
const QLatin1String Any("*");

// The words of a line, and the rest of the line after the first `count` words (for texts
// with spaces: labels, raw messages and bodies).
QString restAfter(const QString &line, int count)
{
    // The caret matters: remove strips every match, and the anchor limits a pass to the first
    // word. Spacing inside the rest survives, so "label a1 Studio  two" with a count of 2 gives
    // "Studio  two" with both spaces.
    static const QRegularExpression word(QStringLiteral("^\\s*\\S+"));
    QString rest = line;
    for (int i = 0; i < count; ++i)
        rest.remove(word);
    return rest.trimmed();
}

// A failed conversion still writes 0 to the value, so callers have to look at the result and not
// at the number.
bool toInt(const QString &text, int *value)
{
    bool ok = false;
    *value = text.toInt(&ok);
    return ok;
}

// ABCD2345 is shown as ABCD-2345. The hyphen is for reading: isPinForm does not accept it.
QString formattedPin(const QString &pin)
{
    return pin.left(4) + QLatin1Char('-') + pin.mid(4);
}

// Wraps the text in a one-element JSON array and cuts off the two brackets, which leaves the
// quoted string. Line breaks and quotes inside a label come out escaped, so an answer stays on one
// log line.
QString quoted(const QString &text)
{
    const QByteArray json = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(json.mid(1, json.size() - 2));
}

} // namespace

// The four objects are held by reference and have to outlive the console.
ControlConsole::ControlConsole(AccountRegistry &registry, AccountHttpServer &account, RelayServer &relay,
                               ServiceLog &log, QObject *parent)
    : QObject(parent)
    , m_registry(registry)
    , m_account(account)
    , m_relay(relay)
    , m_log(log)
{
}

// The line breaks count: run splits the text at them and logs the pieces one by one. A new command
// needs a line here as well as a branch in run.
QString ControlConsole::help()
{
    return QStringLiteral("commands (DEVICE is a device id, or * for every device online):\n"
                          "  pin [PIN|-] [LABEL...]       new account with this device PIN (random for - or none)\n"
                          "  label ACCOUNT TEXT...        change an account's label\n"
                          "  devices                      list the paired devices\n"
                          "  watch DEVICE on [EVERY [W H]] | watch DEVICE off\n"
                          "  pick DEVICE start INPUT [KIND [TRANSPORT]] | pick DEVICE stop [INPUT]\n"
                          "  revoke DEVICE                remove the device; its socket is told \"revoked\"\n"
                          "  replace DEVICE               tell the socket \"replaced\" and close it\n"
                          "  error DEVICE CODE            send an error message with this code\n"
                          "  drop DEVICE                  cut the socket without a close frame\n"
                          "  send DEVICE TEXT...          send this text as it is\n"
                          "  pongs on|off                 answer pings or leave them unanswered\n"
                          "  reply pair|ticket|forget [once] normal|hang|close|slow|endless-chunks|endless-headers\n"
                          "        | reply pair|ticket|forget [once] STATUS [BODY...]\n"
                          "                               (slow: a byte a second; endless: for as long as it is read)\n"
                          "  relay-fault none|stall-welcome|oversized-frame|drop-after-welcome|pings-unread\n"
                          "                               how the relay treats the sockets that say hello from now on\n"
                          "  repeat COUNT COMMAND [; COMMAND...]  run the commands COUNT times in a row\n"
                          "  ticket-ttl SECONDS           lifetime of the tickets issued from now on\n"
                          "  expire DEVICE                end the device's tickets now\n"
                          "  quit");
}

// The descriptor stays the caller's: it is not closed here, and it has to remain open while the
// notifier watches it.
void ControlConsole::listen(int descriptor)
{
    m_descriptor = descriptor;
    m_notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ControlConsole::readInput);
}

void ControlConsole::readInput()
{
    char chunk[4096];
    // One read a wake-up: the descriptor is left blocking (it may be a terminal shared with
    // the shell), and the notifier said there is something to read.
    const ssize_t got = ::read(m_descriptor, chunk, sizeof chunk);
    if (got <= 0) {
        // A result of 0 is the end of the input. The descriptor would then stay readable and wake
        // the notifier over and over, so it is switched off, as it is after a lasting error. EINTR
        // and EAGAIN just wait for the next wake-up.
        if (got == 0 || (errno != EINTR && errno != EAGAIN))
            m_notifier->setEnabled(false);
        return;
    }
    m_pending.append(chunk, got);
    qsizetype end;
    // One read may hold several lines or part of one; a part stays in m_pending until its newline
    // arrives. Decoding whole lines and not chunks keeps a UTF-8 character intact when two reads
    // split it.
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(m_pending.left(end)).trimmed();
        m_pending.remove(0, end + 1);
        if (!line.isEmpty())
            run(line);
    }
    // Whatever is left here has no newline yet, so this bounds how far an unfinished line can
    // grow.
    if (m_pending.size() > MaxLineBytes) {
        m_pending.clear();
        m_log.line(QStringLiteral("error input: a line longer than %1 bytes, dropped").arg(MaxLineBytes));
    }
}

// A known command with the wrong number of words either fails its branch condition and ends in the
// last else, or gets a usage text from its handler. Repeat calls this again for its inner
// commands, which therefore log their own outcomes.
void ControlConsole::run(const QString &line)
{
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return;
    const QString &command = words.first();
    // The second word, or an empty string if there is none. For pongs and relay-fault it holds the
    // setting and not a device.
    const QString device = words.value(1);
    QString answer;
    bool ok = false;
    if (command == QLatin1String("help")) {
        for (const QString &helpLine : help().split(QLatin1Char('\n')))
            m_log.line(helpLine);
        ok = true;
    } else if (command == QLatin1String("quit")) {
        // Logged before the signal, since a connected slot may begin shutting down at once.
        m_log.line(QStringLiteral("ok quit"));
        emit quitRequested();
        return;
    } else if (command == QLatin1String("pin")) {
        ok = pin(words, &answer);
    } else if (command == QLatin1String("label")) {
        ok = label(words, line, &answer);
    } else if (command == QLatin1String("devices")) {
        ok = devices(&answer);
    } else if (command == QLatin1String("watch")) {
        ok = watch(words, &answer);
    } else if (command == QLatin1String("pick")) {
        ok = pick(words, &answer);
    } else if (command == QLatin1String("revoke") && words.size() == 2) {
        // The registry goes first, so the device's key no longer works and its tickets are revoked
        // by the time the relay deals with the socket. An id that is not found leaves the relay
        // untouched.
        ok = device != Any && m_registry.removeDevice(device);
        if (ok)
            m_relay.deviceRemoved(device);
        else
            answer = QStringLiteral("no device %1").arg(device);
    } else if (command == QLatin1String("replace") && words.size() == 2) {
        ok = m_relay.sendAndClose(device, QJsonObject{{QStringLiteral("t"), QStringLiteral("replaced")}},
                                  QWebSocketProtocol::CloseCodeNormal, QStringLiteral("replaced"), &answer);
    } else if (command == QLatin1String("error") && words.size() == 3) {
        ok = m_relay.sendTo(device,
                            QJsonObject{{QStringLiteral("t"), QStringLiteral("error")},
                                        {QStringLiteral("code"), words.at(2)}},
                            &answer);
    } else if (command == QLatin1String("drop") && words.size() == 2) {
        ok = m_relay.drop(device, &answer);
    } else if (command == QLatin1String("send") && words.size() >= 3) {
        // Taken from the raw line, because joining the words again would lose repeated spaces in
        // the text.
        ok = m_relay.sendTextTo(device, restAfter(line, 2), &answer);
    } else if (command == QLatin1String("pongs") && words.size() == 2
               && (device == QLatin1String("on") || device == QLatin1String("off"))) {
        m_relay.setAnswerPings(device == QLatin1String("on"));
        answer = device;
        ok = true;
    } else if (command == QLatin1String("relay-fault") && words.size() == 2 && RelayServer::faultNamed(device)) {
        // This branch is entered only when faultNamed recognised the word, which is what permits
        // the dereference.
        m_relay.setFault(*RelayServer::faultNamed(device));
        answer = device;
        ok = true;
    } else if (command == QLatin1String("repeat")) {
        ok = repeat(words, line, &answer);
    } else if (command == QLatin1String("reply")) {
        ok = reply(words, line, &answer);
    } else if (command == QLatin1String("ticket-ttl")) {
        ok = ticketTtl(words, &answer);
    } else if (command == QLatin1String("expire")) {
        ok = expire(words, &answer);
    } else {
        answer = QStringLiteral("unknown command or wrong arguments (try help)");
    }
    if (ok)
        m_log.line(answer.isEmpty() ? QStringLiteral("ok %1").arg(command)
                                    : QStringLiteral("ok %1 %2").arg(command, answer));
    else
        m_log.line(QStringLiteral("error %1: %2").arg(command, answer));
}

// "pin - Studio two" draws a random PIN and uses the label "Studio two"; "pin" alone leaves the
// label to addAccount. On failure the answer holds the reason addAccount gave, and on success it
// is overwritten.
bool ControlConsole::pin(const QStringList &words, QString *answer)
{
    const bool chosen = words.size() >= 2 && words.at(1) != QLatin1String("-");
    const QString pin = chosen ? words.at(1) : AccountRegistry::randomPin();
    QStringList labelWords = words.mid(2);
    const Account *account = m_registry.addAccount(pin, labelWords.join(QLatin1Char(' ')), answer);
    if (!account)
        return false;
    // A PIN the operator chose is never printed; a new one is shown once, to the operator.
    *answer = QStringLiteral("%1 label=%2").arg(account->id, quoted(account->label));
    if (!chosen)
        *answer += QStringLiteral(" pin=%1").arg(formattedPin(pin));
    return true;
}

bool ControlConsole::label(const QStringList &words, const QString &line, QString *answer)
{
    // The word count is checked before the lookup, so a missing text and an unknown account end in
    // the same usage answer.
    Account *account = words.size() >= 3 ? m_registry.account(words.at(1)) : nullptr;
    if (!account) {
        *answer = QStringLiteral("usage: label ACCOUNT TEXT (accounts are a1, a2, ...)");
        return false;
    }
    account->label = restAfter(line, 2);
    // The label was changed through a pointer, which the registry cannot notice; without this call
    // the change handler would not hear of it.
    m_registry.noteChanged();
    *answer = QStringLiteral("%1 label=%2").arg(account->id, quoted(account->label));
    return true;
}

bool ControlConsole::devices(QString *answer)
{
    const auto all = m_registry.devices();
    for (const Device *device : all) {
        // 0 stands for no connection, which is why it can serve as the condition for "offline"
        // below.
        const int connection = m_relay.connectionOf(device->id);
        // The values go into a single arg call, which fills the places in one pass. With chained
        // calls, a "%1" inside a device's info or state could be taken for a place to fill.
        m_log.line(QStringLiteral("device %1 account=%2 relay=%3 watch=%4 info=%5 state=%6")
                       .arg(device->id, device->accountId,
                            connection ? QStringLiteral("c%1").arg(connection) : QStringLiteral("offline"),
                            device->watch ? QStringLiteral("on") : QStringLiteral("off"),
                            ServiceLog::redacted(device->info), ServiceLog::redacted(device->state)));
    }
    *answer = QString::number(all.size());
    return true;
}

bool ControlConsole::watch(const QStringList &words, QString *answer)
{
    const QString device = words.value(1);
    const QString mode = words.value(2);
    int every = 0, width = 0, height = 0;
    // Accepts a width only together with a height: "watch * on 5 320 180" has 6 words and passes,
    // while 5 words fail. The numbers are read here, before a flag is changed, so a malformed
    // command has no effect.
    const bool shapeOk = (words.size() <= 3 || toInt(words.at(3), &every))
                         && (words.size() <= 4
                             || (words.size() == 6 && toInt(words.at(4), &width) && toInt(words.at(5), &height)));
    if (words.size() < 3 || (mode != QLatin1String("on") && mode != QLatin1String("off"))
        || (mode == QLatin1String("off") && words.size() != 3) || !shapeOk) {
        *answer = QStringLiteral("usage: watch DEVICE on [EVERY [W H]] | watch DEVICE off");
        return false;
    }
    const bool on = mode == QLatin1String("on");
    bool known = false;
    // The list hands out const pointers, so the device is looked up again by id to set its flag.
    // Offline devices are marked too.
    for (const Device *listed : m_registry.devices()) {
        if (device == Any || listed->id == device) {
            m_registry.device(listed->id)->watch = on;
            known = true;
        }
    }
    if (!known) {
        *answer = QStringLiteral("no device %1").arg(device);
        return false;
    }
    QJsonObject message{{QStringLiteral("t"), QStringLiteral("watch")}, {QStringLiteral("on"), on}};
    // The optional fields are left out when they were not given, so the receiver can tell "not
    // given" from 0.
    if (words.size() >= 4)
        message.insert(QStringLiteral("everyS"), every);
    if (words.size() == 6) {
        message.insert(QStringLiteral("w"), width);
        message.insert(QStringLiteral("h"), height);
    }
    QString offline;
    // Reaching nobody is not a failure here, since the flag is already stored. The relay's reason
    // goes into a separate string so that it can be quoted inside the answer.
    if (!m_relay.sendTo(device, message, &offline))
        *answer = QStringLiteral("%1 %2 (%3; the next welcome says so)").arg(device, mode, offline);
    else
        *answer = QStringLiteral("%1 %2").arg(device, mode);
    return true;
}

bool ControlConsole::pick(const QStringList &words, QString *answer)
{
    const QString device = words.value(1);
    const QString action = words.value(2);
    QJsonObject message;
    // Kind and transport fall back to "screen" and "omt", so "pick DEVICE start cam1" sends a
    // start with input cam1 and those two values.
    if (action == QLatin1String("start") && words.size() >= 4 && words.size() <= 6) {
        message = QJsonObject{{QStringLiteral("t"), QStringLiteral("start")},
                              {QStringLiteral("kind"), words.value(4, QStringLiteral("screen"))},
                              {QStringLiteral("transport"), words.value(5, QStringLiteral("omt"))},
                              {QStringLiteral("input"), words.at(3)}};
    } else if (action == QLatin1String("stop") && words.size() >= 3 && words.size() <= 4) {
        // Without an input word the message carries no input field at all, not an empty one.
        message = QJsonObject{{QStringLiteral("t"), QStringLiteral("stop")}};
        if (words.size() == 4)
            message.insert(QStringLiteral("input"), words.at(3));
    } else {
        *answer = QStringLiteral("usage: pick DEVICE start INPUT [KIND [TRANSPORT]] | pick DEVICE stop [INPUT]");
        return false;
    }
    // Unlike watch, pick stores nothing for later, so a message that cannot be sent fails the
    // command with the relay's own text.
    if (!m_relay.sendTo(device, message, answer))
        return false;
    *answer = QStringLiteral("%1 %2").arg(device, action);
    return true;
}

bool ControlConsole::reply(const QStringList &words, const QString &line, QString *answer)
{
    const QString request = words.value(1);
    // Index of the mode word: 2, or 3 after "once". The checks below count from it, so they hold
    // for both forms.
    int at = 2;
    ForcedReply forced;
    if (words.value(at) == QLatin1String("once")) {
        forced.once = true;
        ++at;
    }
    const QString mode = words.value(at);
    int status = 0;
    // The named modes take no further words; a trailing word drops through to the usage text,
    // because the name is not a number either.
    if (mode == QLatin1String("normal") && words.size() == at + 1) {
        forced.kind = ForcedReply::Kind::Normal;
    } else if (mode == QLatin1String("hang") && words.size() == at + 1) {
        forced.kind = ForcedReply::Kind::Hang;
    } else if (mode == QLatin1String("close") && words.size() == at + 1) {
        forced.kind = ForcedReply::Kind::Close;
    } else if (mode == QLatin1String("slow") && words.size() == at + 1) {
        forced.kind = ForcedReply::Kind::Slow;
    } else if (mode == QLatin1String("endless-chunks") && words.size() == at + 1) {
        forced.kind = ForcedReply::Kind::EndlessChunks;
    } else if (mode == QLatin1String("endless-headers") && words.size() == at + 1) {
        forced.kind = ForcedReply::Kind::EndlessHeaders;
    } else if (toInt(mode, &status) && status >= 100 && status <= 599) {
        // For "reply pair once 503 busy now" the mode sits at index 3, so the body is what follows
        // the first 4 words: "busy now". Without further words the body is empty.
        forced.kind = ForcedReply::Kind::Status;
        forced.status = status;
        forced.body = restAfter(line, at + 1).toUtf8();
    } else {
        *answer = QStringLiteral("usage: reply pair|ticket|forget [once] "
                                 "normal|hang|close|slow|endless-chunks|endless-headers|STATUS [BODY...]");
        return false;
    }
    // Checked after the mode, so a line wrong in both places gets the usage text. Nothing has been
    // handed to the account server up to here.
    if (!AccountHttpServer::isRequestName(request)) {
        *answer = QStringLiteral("the requests are pair, ticket and forget");
        return false;
    }
    m_account.setForcedReply(request, forced);
    *answer = QStringLiteral("%1 %2%3").arg(request, forced.once ? QStringLiteral("once ") : QString(), mode);
    return true;
}

bool ControlConsole::repeat(const QStringList &words, const QString &line, QString *answer)
{
    int count = 0;
    // Semicolons separate commands wherever they stand, so a text for send or label cannot contain
    // one inside a repeat.
    const QStringList commands = restAfter(line, 2).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // The order counts: toInt has to fill count before its range is tested. Refusing an inner
    // repeat keeps run from nesting deeper than one level and the total at COUNT times the listed
    // commands.
    if (words.size() < 3 || !toInt(words.at(1), &count) || count < 1 || count > MaxRepeat || commands.isEmpty()
        || std::any_of(commands.begin(), commands.end(),
                       [](const QString &c) { return c.trimmed().startsWith(QLatin1String("repeat")); })) {
        *answer = QStringLiteral("usage: repeat COUNT COMMAND [; COMMAND...] (COUNT 1 to %1, no repeat inside)")
                      .arg(MaxRepeat);
        return false;
    }
    // "repeat 3 drop DEVICE; pongs on" makes six calls, in the order drop, pongs, drop and so on.
    // A command that fails logs its error and the loop carries on, so the final "ok repeat 3"
    // tells the count and not that the commands succeeded.
    for (int i = 0; i < count; ++i) {
        for (const QString &command : commands)
            run(command.trimmed());
    }
    *answer = QString::number(count);
    return true;
}

// 0 is allowed and makes new tickets expired as soon as they are issued. Tickets already out keep
// their end; expire is the command for those.
bool ControlConsole::ticketTtl(const QStringList &words, QString *answer)
{
    int seconds = -1;
    if (words.size() != 2 || !toInt(words.at(1), &seconds) || seconds < 0 || seconds > 30 * 86400) {
        *answer = QStringLiteral("usage: ticket-ttl SECONDS (0 to 2592000)");
        return false;
    }
    m_registry.setTicketTtl(seconds);
    *answer = QString::number(seconds);
    return true;
}

bool ControlConsole::expire(const QStringList &words, QString *answer)
{
    const QString device = words.value(1);
    // "*" is not a device id, so this command takes one device at a time.
    if (words.size() != 2 || !m_registry.device(device)) {
        *answer = QStringLiteral("no device %1").arg(device);
        return false;
    }
    // The tickets end in the registry before the relay hears of it, so a check made in response
    // already finds them expired.
    m_registry.expireTickets(device, QDateTime::currentMSecsSinceEpoch());
    m_relay.ticketsExpired(device);
    *answer = device;
    return true;
}

} // namespace orva::devservice
