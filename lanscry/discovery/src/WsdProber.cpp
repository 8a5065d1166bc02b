// SPDX-License-Identifier: GPL-3.0-or-later
#include "discovery/WsdProber.h"

#include "discovery/HttpResponse.h"
#include "discovery/WsdMessages.h"
#include "discovery/WsdXAddr.h"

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

QHostAddress WithoutScope(QHostAddress a)
{
    a.setScopeId(QString());
    return a;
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

struct WsdProber::Fetch {
    QString endpoint;
    QHostAddress address;  // the reply's sender, with its scope
    WsdXAddr xaddr;
    QTcpSocket* socket = nullptr;
    QTimer timer;     // kFetchMs: the end
    QTimer patience;  // kPatienceMs: then it makes room for another
    QByteArray received;
    bool patient = false;  // open and within its patience
    bool done = false;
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
    m_senders.clear();
    for (auto& f : m_open)
        if (f->socket)
            f->socket->abort();
    m_open.clear();
}

bool WsdProber::Start(int ms)
{
    if (m_running)
        return true;
    m_reason.clear();
    m_ourIds.clear();
    m_seenEndpoints.clear();
    m_resolving.clear();
    m_resolves = 0;
    m_datagrams = 0;
    m_fetchesTaken = 0;
    m_queued = 0;
    m_senders.clear();
    m_nextSender = 0;
    m_end = WsdRoundEnd(ms);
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

    m_probeId = NewMessageId();
    m_ourIds.insert(m_probeId);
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
    m_end.Sent(m_clock.elapsed(), true);
    if (m_end.ProbesLeft())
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
        if (!m_running || ++m_datagrams > kMaxDatagrams ||
            d.data().size() > qsizetype(kWsdMaxMessage) || d.data().isEmpty())
            continue;
        const std::optional<WsdReply> reply =
            ParseWsdReply(std::string_view(d.data().constData(), size_t(d.data().size())));
        if (!reply || !m_ourIds.contains(QString::fromStdString(reply->relatesTo)))
            continue;
        for (const WsdMatch& match : reply->matches)
            HandleMatch(match, d.senderAddress(), socket);
    }
    StartFetches();
}

void WsdProber::HandleMatch(const WsdMatch& match, const QHostAddress& sender, QUdpSocket* socket)
{
    const QString endpoint = QString::fromStdString(match.endpoint);
    if (m_seenEndpoints.contains(endpoint))
        return;
    if (match.xaddrs.empty())
        return Resolve(match, sender, socket);
    // Only an XAddr on the address the reply came from is ever fetched.
    const QHostAddress from = WithoutScope(sender);
    for (const std::string& url : match.xaddrs) {
        const std::optional<WsdXAddr> x = ParseWsdXAddr(url);
        if (!x || WithoutScope(QHostAddress(QString::fromStdString(x->host))) != from)
            continue;
        SenderQueue* queue = m_fetchesTaken < kMaxFetches ? QueueOf(sender) : nullptr;
        if (!queue || queue->taken >= kMaxFetchesPerSender)
            return;
        m_seenEndpoints.insert(endpoint);
        ++m_fetchesTaken;
        ++queue->taken;
        ++m_queued;
        m_end.GetTaken();
        auto fetch = std::make_unique<Fetch>();
        fetch->endpoint = endpoint;
        fetch->address = sender;
        fetch->xaddr = *x;
        queue->fetches.push_back(std::move(fetch));
        return;
    }
}

// Asks for the XAddrs of an endpoint that gave none, on the group the
// probe went to.
void WsdProber::Resolve(const WsdMatch& match, const QHostAddress& sender, QUdpSocket* socket)
{
    const QString endpoint = QString::fromStdString(match.endpoint);
    if (m_resolves >= kMaxResolves || m_resolving.contains(endpoint))
        return;
    ++m_resolves;
    m_resolving.insert(endpoint);
    const QString id = NewMessageId();
    m_ourIds.insert(id);
    const QByteArray resolve = Bytes(BuildWsdResolve(id.toStdString(), match.endpoint));
    if (socket == m_v4) {
        socket->writeDatagram(resolve, QHostAddress(QString::fromLatin1(kWsdGroupV4)), kWsdPort);
    } else {
        QHostAddress group(QString::fromLatin1(kWsdGroupV6));
        group.setScopeId(sender.scopeId());
        socket->writeDatagram(resolve, group, kWsdPort);
    }
    // Later than the window m_quiet waits for: it looks again then.
    m_end.Sent(m_clock.elapsed(), false);
}

WsdProber::SenderQueue* WsdProber::QueueOf(const QHostAddress& sender)
{
    for (SenderQueue& q : m_senders)
        if (q.sender == sender)
            return &q;
    m_senders.emplace_back();
    m_senders.back().sender = sender;
    return &m_senders.back();
}

// Starts queued fetches while fewer than kMaxParallel are within their
// patience. At kMaxOpen open ones, the oldest past its patience is ended
// to make room: a Get that has not answered by then holds no place that a
// newer endpoint waits for.
void WsdProber::StartFetches()
{
    while (m_running && m_queued > 0 && m_patient < kMaxParallel) {
        if (m_openCount >= kMaxOpen && !EndOldestImpatient())
            return;
        StartFetch(NextFetch());
    }
}

// The next sender's oldest waiting fetch, taking the senders in turn.
std::unique_ptr<WsdProber::Fetch> WsdProber::NextFetch()
{
    for (std::size_t i = 0; i < m_senders.size(); ++i) {
        const std::size_t at = (m_nextSender + i) % m_senders.size();
        std::deque<std::unique_ptr<Fetch>>& fetches = m_senders[at].fetches;
        if (fetches.empty())
            continue;
        m_nextSender = (at + 1) % m_senders.size();
        std::unique_ptr<Fetch> f = std::move(fetches.front());
        fetches.pop_front();
        --m_queued;
        return f;
    }
    return nullptr;
}

bool WsdProber::EndOldestImpatient()
{
    for (const std::unique_ptr<Fetch>& f : m_open)
        if (!f->done && !f->patient) {
            EndFetch(f.get());
            return true;
        }
    return false;
}

void WsdProber::StartFetch(std::unique_ptr<Fetch> owned)
{
    if (!owned)
        return;
    Fetch* f = owned.get();
    m_open.push_back(std::move(owned));
    ++m_openCount;
    ++m_patient;
    f->patient = true;
    f->patience.setSingleShot(true);
    connect(&f->patience, &QTimer::timeout, this, [this, f] {
        if (f->done || !f->patient)
            return;
        f->patient = false;
        --m_patient;
        StartFetches();
    });
    f->socket = new QTcpSocket(this);
    f->socket->setProxy(QNetworkProxy::NoProxy);
    f->timer.setSingleShot(true);
    connect(&f->timer, &QTimer::timeout, this, [this, f] { EndFetch(f); });
    connect(f->socket, &QTcpSocket::connected, this, [f] {
        const std::string body =
            BuildWsdGet(NewMessageId().toStdString(), f->endpoint.toStdString());
        f->socket->write(Bytes(BuildHttpPost(f->xaddr, body)));
    });
    connect(f->socket, &QTcpSocket::readyRead, this, [this, f] { TakeResponse(f, false); });
    connect(f->socket, &QTcpSocket::disconnected, this, [this, f] { TakeResponse(f, true); });
    connect(f->socket, &QTcpSocket::errorOccurred, this, [this, f] {
        if (f->socket->error() == QAbstractSocket::RemoteHostClosedError)
            TakeResponse(f, true);
        else
            EndFetch(f);
    });
    f->timer.start(kFetchMs);
    f->patience.start(kPatienceMs);
    f->socket->connectToHost(f->address, f->xaddr.port);
}

// What has come of a fetch's response; `closed`: the peer has closed.
void WsdProber::TakeResponse(Fetch* f, bool closed)
{
    if (f->done)
        return;
    if (f->socket->isOpen())
        f->received += f->socket->readAll();
    if (f->received.size() > qsizetype(kWsdMaxMessage) + 8 * 1024) {
        EndFetch(f);
        return;
    }
    const HttpResponse r = ParseHttpResponse(
        std::string_view(f->received.constData(), size_t(f->received.size())), closed);
    if (r.state == HttpResponse::kNeedMore && !closed)
        return;
    if (r.state == HttpResponse::kComplete && r.status == 200)
        if (const std::optional<WsdComputer> c = ParseWsdMetadata(r.body))
            emit computerFound(QString::fromStdString(c->name), f->address.toString());
    EndFetch(f);
}

void WsdProber::EndFetch(Fetch* f)
{
    if (f->done)
        return;
    f->done = true;
    --m_openCount;
    m_end.GetEnded();
    if (f->patient) {
        f->patient = false;
        --m_patient;
    }
    f->timer.stop();
    f->patience.stop();
    f->socket->disconnect(this);
    f->socket->abort();
    f->socket->deleteLater();
    // Removed later: this may run inside one of the fetch's own signals.
    QTimer::singleShot(0, this, [this, f] {
        auto it = std::find_if(m_open.begin(), m_open.end(),
                               [f](const std::unique_ptr<Fetch>& p) { return p.get() == f; });
        if (it != m_open.end())
            m_open.erase(it);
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
    if (m_end.Over(now)) {
        Finish();
        return;
    }
    m_quiet.start(int(std::min<qint64>(m_end.EndsAt() - now, INT_MAX)));
}

void WsdProber::Finish()
{
    if (!m_running)
        return;
    m_running = false;
    m_repeat.stop();
    m_quiet.stop();
    m_deadline.stop();
    m_senders.clear();
    m_queued = 0;
    for (auto& f : m_open)
        EndFetch(f.get());
    for (QUdpSocket* s : {m_v4, m_v6})
        if (s) {
            s->disconnect(this);
            s->close();
            s->deleteLater();
        }
    m_v4 = m_v6 = nullptr;
    emit finished();
}
