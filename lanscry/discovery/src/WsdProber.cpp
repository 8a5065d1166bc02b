// SPDX-License-Identifier: GPL-3.0-or-later
#include "discovery/WsdProber.h"

#include "discovery/WsdMessages.h"

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <QUdpSocket>
#include <QUuid>

#include <algorithm>
#include <climits>

namespace {

QString NewMessageId()
{
    return QStringLiteral("urn:uuid:") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QByteArray Bytes(const std::string& s)
{
    return QByteArray(s.data(), qsizetype(s.size()));
}

// The interfaces that are up, not loopback, can multicast and have a
// link-local IPv6 address: those probed over IPv6.
std::vector<QString> LinkLocalMulticastInterfaces()
{
    std::vector<QString> names;
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        const auto flags = iface.flags();
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning) ||
            !(flags & QNetworkInterface::CanMulticast) || (flags & QNetworkInterface::IsLoopBack))
            continue;
        const auto entries = iface.addressEntries();
        if (std::any_of(entries.begin(), entries.end(), [](const QNetworkAddressEntry& e) {
                return e.ip().protocol() == QAbstractSocket::IPv6Protocol && e.ip().isLinkLocal();
            }))
            names.push_back(iface.name());
    }
    return names;
}

}  // namespace

// The Qt side of one open Get; its state is the round's.
struct WsdProber::Fetch {
    QTcpSocket* socket = nullptr;
    QTimer timer;     // kFetchMs: the end
    QTimer patience;  // kPatienceMs: then it makes room for another
};

WsdProber::WsdProber(QObject* parent) : QObject(parent)
{
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, &WsdProber::Finish);
    m_repeat.setSingleShot(true);
    connect(&m_repeat, &QTimer::timeout, this, &WsdProber::SendProbes);
    m_quiet.setSingleShot(true);
    connect(&m_quiet, &QTimer::timeout, this, &WsdProber::CheckEnd);
}

WsdProber::~WsdProber()
{
    // Nothing a socket says on its way out may reach the Gets' state.
    for (auto& [id, f] : m_fetches) {
        f->socket->disconnect(this);
        f->socket->abort();
    }
    m_fetches.clear();
    m_ended.clear();
}

bool WsdProber::Start(int ms)
{
    if (m_running)
        return true;
    m_reason.clear();
    m_probeId = NewMessageId();
    m_round = std::make_unique<WsdRound>(
        m_probeId.toStdString(), [] { return NewMessageId().toStdString(); }, ms);
    m_clock.start();

    m_v4 = new QUdpSocket(this);
    m_v6 = new QUdpSocket(this);
    if (!m_v4->bind(QHostAddress::AnyIPv4, 0)) {
        delete m_v4;
        m_v4 = nullptr;
    }
    if (!m_v6->bind(QHostAddress::AnyIPv6, 0)) {
        delete m_v6;
        m_v6 = nullptr;
    }
    for (QUdpSocket* s : {m_v4, m_v6}) {
        if (!s)
            continue;
        s->setSocketOption(QAbstractSocket::MulticastTtlOption, 1);
        connect(s, &QUdpSocket::readyRead, this, [this, s] { ReadReplies(s); });
    }
    m_v6Scopes = m_v6 ? LinkLocalMulticastInterfaces() : std::vector<QString>();

    m_running = true;
    SendProbes();
    if (!m_reason.isEmpty()) {
        m_running = false;
        m_repeat.stop();
        delete m_v4;
        delete m_v6;
        m_v4 = m_v6 = nullptr;
        return false;
    }
    m_deadline.start(ms);
    CheckEnd();
    return true;
}

void WsdProber::SendProbes()
{
    if (!m_running)
        return;
    const QByteArray probe = Bytes(BuildWsdProbe(m_probeId.toStdString()));
    bool sent = false;
    QString why;
    if (m_v4) {
        if (m_v4->writeDatagram(probe, QHostAddress(QString::fromLatin1(kWsdGroupV4)), kWsdPort) ==
            probe.size())
            sent = true;
        else
            why = m_v4->errorString();
    }
    for (const QString& scope : m_v6Scopes) {
        QHostAddress group(QString::fromLatin1(kWsdGroupV6));
        group.setScopeId(scope);
        if (m_v6->writeDatagram(probe, group, kWsdPort) == probe.size())
            sent = true;
    }
    if (!sent && m_reason.isEmpty() && !m_repeat.isActive() && !m_deadline.isActive())
        m_reason = QStringLiteral("no multicast route to %1 (%2) and no IPv6 multicast interface")
                       .arg(QString::fromLatin1(kWsdGroupV4),
                            why.isEmpty() ? QStringLiteral("no IPv4 socket") : why);
    // The answer window runs from the send, whether or not every
    // interface took it.
    m_round->Sent(m_clock.elapsed(), true);
    if (m_round->ProbesLeft())
        m_repeat.start(WsdRoundEnd::kProbeGapMs);
    else
        CheckEnd();
}

void WsdProber::ReadReplies(QUdpSocket* socket)
{
    // A batch, then back to the event loop: the socket's notifier fires
    // again while datagrams wait (each read re-arms it), and the deadline
    // and the fetches get their turn however fast datagrams come. The batch
    // is bounded in time too, for a machine that reads large replies slowly.
    QElapsedTimer spent;
    spent.start();
    for (int n = 0; n < kDatagramsPerWake && socket->hasPendingDatagrams() &&
                    (n == 0 || !spent.hasExpired(kReadBudgetMs));
         ++n) {
        // One byte more than allowed tells an oversized datagram apart.
        const QNetworkDatagram d = socket->receiveDatagram(qint64(kWsdMaxMessage) + 1);
        if (!m_running)
            continue;
        const QByteArray& data = d.data();
        SendResolves(m_round->Datagram(std::string_view(data.constData(), size_t(data.size())),
                                       d.senderAddress().toString().toStdString()),
                     d.senderAddress(), socket);
    }
    StartFetches();
}

// Asks for the XAddrs of endpoints that gave none, on the group the probe
// went to, by the interface the reply came in on.
void WsdProber::SendResolves(const std::vector<std::string>& resolves, const QHostAddress& sender,
                             QUdpSocket* socket)
{
    for (const std::string& message : resolves) {
        if (socket == m_v4) {
            socket->writeDatagram(Bytes(message), QHostAddress(QString::fromLatin1(kWsdGroupV4)),
                                  kWsdPort);
        } else {
            QHostAddress group(QString::fromLatin1(kWsdGroupV6));
            group.setScopeId(sender.scopeId());
            socket->writeDatagram(Bytes(message), group, kWsdPort);
        }
        // Later than the window m_quiet waits for: it looks again then.
        m_round->Sent(m_clock.elapsed(), false);
    }
}

// Starts and ends the Gets the round's turn says.
void WsdProber::StartFetches()
{
    if (!m_running)
        return;
    for (const WsdRound::Step& step : m_round->Schedule()) {
        if (step.kind == WsdRound::Step::kEnd)
            DropFetch(step.fetch);
        else
            StartFetch(step.fetch);
    }
}

void WsdProber::StartFetch(int id)
{
    auto owned = std::make_unique<Fetch>();
    Fetch* f = owned.get();
    m_fetches[id] = std::move(owned);
    f->patience.setSingleShot(true);
    connect(&f->patience, &QTimer::timeout, this, [this, id] {
        m_round->Impatient(id);
        StartFetches();
    });
    f->timer.setSingleShot(true);
    connect(&f->timer, &QTimer::timeout, this, [this, id] { EndFetch(id); });
    f->socket = new QTcpSocket(this);
    f->socket->setProxy(QNetworkProxy::NoProxy);
    connect(f->socket, &QTcpSocket::connected, this,
            [this, f, id] { f->socket->write(Bytes(m_round->Request(id))); });
    connect(f->socket, &QTcpSocket::readyRead, this, [this, id] { TakeResponse(id, false); });
    connect(f->socket, &QTcpSocket::disconnected, this, [this, id] { TakeResponse(id, true); });
    connect(f->socket, &QTcpSocket::errorOccurred, this, [this, f, id] {
        if (f->socket->error() == QAbstractSocket::RemoteHostClosedError)
            TakeResponse(id, true);
        else
            EndFetch(id);
    });
    f->timer.start(kFetchMs);
    f->patience.start(kPatienceMs);
    f->socket->connectToHost(QHostAddress(QString::fromStdString(m_round->Sender(id))),
                             m_round->Port(id));
}

// What has come of a Get's answer; `closed`: the peer has closed.
void WsdProber::TakeResponse(int id, bool closed)
{
    const auto it = m_fetches.find(id);
    if (it == m_fetches.end())
        return;
    QTcpSocket* socket = it->second->socket;
    const QByteArray bytes = socket->isOpen() ? socket->readAll() : QByteArray();
    const QString address = QString::fromStdString(m_round->Sender(id));
    std::optional<std::string> name;
    if (!m_round->Received(id, std::string_view(bytes.constData(), size_t(bytes.size())), closed,
                           name))
        return;
    DropFetch(id);
    if (name)
        emit computerFound(QString::fromStdString(*name), address);
}

// A Get that failed or ran out of time.
void WsdProber::EndFetch(int id)
{
    m_round->End(id);
    DropFetch(id);
}

// Closes a Get the round has ended.
void WsdProber::DropFetch(int id)
{
    const auto it = m_fetches.find(id);
    if (it == m_fetches.end())
        return;
    std::unique_ptr<Fetch> f = std::move(it->second);
    m_fetches.erase(it);
    f->timer.stop();
    f->patience.stop();
    f->socket->disconnect(this);
    f->socket->abort();
    f->socket->deleteLater();
    // Freed later: this may run inside one of its own timers' signals.
    m_ended.push_back(std::move(f));
    QTimer::singleShot(0, this, [this] {
        m_ended.clear();
        StartFetches();
        CheckEnd();
    });
}

// Ends the round once no more answers can come, or waits until they
// cannot unless more is sent or taken (each of which checks again).
void WsdProber::CheckEnd()
{
    if (!m_running)
        return;
    const qint64 now = m_clock.elapsed();
    if (m_round->Over(now)) {
        Finish();
        return;
    }
    m_quiet.start(int(std::min<qint64>(m_round->EndsAt() - now, INT_MAX)));
}

void WsdProber::Finish()
{
    if (!m_running)
        return;
    m_running = false;
    m_repeat.stop();
    m_quiet.stop();
    m_deadline.stop();
    std::vector<int> open;
    for (const auto& [id, f] : m_fetches)
        open.push_back(id);
    for (const int id : open)
        DropFetch(id);
    for (QUdpSocket* s : {m_v4, m_v6})
        if (s) {
            s->disconnect(this);
            s->close();
            s->deleteLater();
        }
    m_v4 = m_v6 = nullptr;
    emit finished();
}
