// SPDX-License-Identifier: GPL-3.0-or-later
#include "discovery/MdnsBrowser.h"

#include "common/Ascii.h"
#include "discovery/RoundEnd.h"

#include <QMetaObject>
#include <QSocketNotifier>

#include <systemd/sd-bus.h>

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <deque>
#include <net/if.h>
#include <poll.h>
#include <string>
#include <vector>

namespace {

// Avahi's D-Bus interface: names, and the constants of avahi-common/defs.h.
constexpr char kAvahi[] = "org.freedesktop.Avahi";
constexpr char kServerInterface[] = "org.freedesktop.Avahi.Server";
constexpr char kBrowserInterface[] = "org.freedesktop.Avahi.ServiceBrowser";
constexpr char kServiceType[] = "_smb._tcp";
constexpr std::int32_t kIfUnspec = -1;
constexpr std::int32_t kProtoUnspec = -1;
constexpr std::int32_t kProtoInet6 = 1;

// One ItemNew of the browser: what ResolveService needs.
struct Service {
    std::int32_t interface = kIfUnspec;
    std::int32_t protocol = kProtoUnspec;
    std::string name;
    std::string type;
    std::string domain;
};

std::uint64_t MonotonicUsec()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::uint64_t(ts.tv_sec) * 1000000u + std::uint64_t(ts.tv_nsec) / 1000u;
}

// An asynchronous call of the Avahi server's MEMBER with arguments of
// TYPES; its answer goes to `callback`, within the bus's call timeout. It
// never has the bus start a daemon that is not running (no auto-start):
// without a running daemon there is no browse.
int CallServer(sd_bus* bus, const char* member, sd_bus_message_handler_t callback, void* data,
               const char* types, ...)
{
    sd_bus_message* m = nullptr;
    int r = sd_bus_message_new_method_call(bus, &m, kAvahi, "/", kServerInterface, member);
    if (r >= 0)
        r = sd_bus_message_set_auto_start(m, 0);
    if (r >= 0) {
        va_list args;
        va_start(args, types);
        r = sd_bus_message_appendv(m, types, args);
        va_end(args);
    }
    if (r >= 0)
        r = sd_bus_call_async(bus, nullptr, m, callback, data, 0);
    sd_bus_message_unref(m);
    return r;
}

QString ErrnoText(int negative)
{
    return QString::fromLocal8Bit(std::strerror(-negative));
}

// The address as Avahi gives it; a link-local IPv6 address gets the
// interface it is reached on, without which it is useless.
QString ServiceAddress(const char* text, std::int32_t protocol, std::int32_t interface)
{
    QString address = QString::fromLatin1(text);
    if (protocol == kProtoInet6 && StartsWithFold(std::string_view(text), "fe80:")) {
        char name[IF_NAMESIZE] = {};
        if (interface >= 0 && if_indextoname(unsigned(interface), name))
            address += u'%' + QString::fromLatin1(name);
    }
    return address;
}

}  // namespace

// The connection of one round and what its answers have started. Every
// callback runs inside sd_bus_process, called only from Pump(); a round
// that is over only says so there (Over), and the browser ends it from the
// event loop, so the connection is never closed under sd-bus's feet.
class MdnsBrowser::Round {
public:
    Round(MdnsBrowser* owner, unsigned serial, int ms) : m_owner(owner), m_serial(serial), m_ms(ms)
    {
    }
    // Closes the connection without flushing it: nothing is waited for.
    // The daemon drops the browse and the resolves of a client that left.
    ~Round()
    {
        m_read.reset();
        m_write.reset();
        if (m_bus)
            sd_bus_close_unref(m_bus);
    }
    Round(const Round&) = delete;
    Round& operator=(const Round&) = delete;

    // Starts connecting and sends the match and the browse; false, with
    // `reason`, when no connection could even be started.
    bool Open(QString& reason);
    bool Ran() const { return !m_path.empty(); }

private:
    static int OnBrowserNew(sd_bus_message* m, void* data, sd_bus_error*);
    static int OnSignal(sd_bus_message* m, void* data, sd_bus_error*);
    static int OnResolved(sd_bus_message* m, void* data, sd_bus_error*);

    void Pump();
    void Arm();
    void Queue(const Service& s);
    void ResolveMore();
    void EndIfDone();
    void Over(bool ran, const QString& reason);

    MdnsBrowser* m_owner;
    unsigned m_serial;
    int m_ms;
    sd_bus* m_bus = nullptr;
    std::unique_ptr<QSocketNotifier> m_read;
    std::unique_ptr<QSocketNotifier> m_write;
    QTimer m_busTimer;   // sd-bus's own next timeout
    std::string m_path;  // our browser's object, once the daemon said it
    // Items that came before the browser's path did (an older daemon starts
    // browsing before it answers), with their paths.
    std::vector<std::pair<std::string, Service>> m_early;
    std::vector<std::string> m_earlyAllForNow;  // the paths that said it early
    MdnsRoundEnd m_end;
    std::deque<Service> m_pending;
    int m_taken = 0;      // queued or started this round
    int m_resolving = 0;  // awaiting their answer
    bool m_over = false;
};

bool MdnsBrowser::Round::Open(QString& reason)
{
    int r = sd_bus_open_system(&m_bus);
    if (r < 0) {
        m_bus = nullptr;
        reason = QStringLiteral("no Avahi daemon (no system bus: %1)").arg(ErrnoText(r));
        return false;
    }
    // Every call gives up by the round's end; the round ends then anyway.
    sd_bus_set_method_call_timeout(m_bus, std::uint64_t(m_ms) * 1000u);
    // The match goes first, so no signal of the browser can be missed.
    r = sd_bus_match_signal_async(m_bus, nullptr, nullptr, nullptr, kBrowserInterface, nullptr,
                                  OnSignal, nullptr, this);
    if (r >= 0)
        r = CallServer(m_bus, "ServiceBrowserNew", OnBrowserNew, this, "iissu", kIfUnspec,
                       kProtoUnspec, kServiceType, "", 0u);
    const int fd = r < 0 ? r : sd_bus_get_fd(m_bus);
    if (fd < 0) {
        reason =
            QStringLiteral("no Avahi daemon (cannot use the system bus: %1)").arg(ErrnoText(fd));
        return false;
    }
    m_read = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    m_write = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
    QObject::connect(m_read.get(), &QSocketNotifier::activated, [this] { Pump(); });
    QObject::connect(m_write.get(), &QSocketNotifier::activated, [this] { Pump(); });
    m_busTimer.setSingleShot(true);
    QObject::connect(&m_busTimer, &QTimer::timeout, [this] { Pump(); });
    Arm();
    return true;
}

// Takes at most kMessagesPerWake messages, then lets the event loop run:
// a daemon that floods the connection cannot hold it.
void MdnsBrowser::Round::Pump()
{
    for (int i = 0; i < kMessagesPerWake && !m_over; ++i) {
        const int r = sd_bus_process(m_bus, nullptr);
        if (r < 0) {
            Over(Ran(), Ran() ? QString()
                              : QStringLiteral("no Avahi daemon (lost the system bus: %1)")
                                    .arg(ErrnoText(r)));
            return;
        }
        if (r == 0)
            break;
    }
    if (!m_over)
        Arm();
}

// Watches for what sd-bus waits for next: input always, room to write
// while it has output queued, and its own timeout (now, when it holds
// messages not yet taken).
void MdnsBrowser::Round::Arm()
{
    const int events = sd_bus_get_events(m_bus);
    m_write->setEnabled(events > 0 && (events & POLLOUT));
    std::uint64_t at = 0;
    if (sd_bus_get_timeout(m_bus, &at) < 0 || at == UINT64_MAX) {
        m_busTimer.stop();
        return;
    }
    const std::uint64_t now = MonotonicUsec();
    const std::uint64_t ms = at <= now ? 0 : (at - now + 999) / 1000;
    m_busTimer.start(int(std::min<std::uint64_t>(ms, INT_MAX)));
}

int MdnsBrowser::Round::OnBrowserNew(sd_bus_message* m, void* data, sd_bus_error*)
{
    auto* self = static_cast<Round*>(data);
    const char* path = nullptr;
    if (sd_bus_message_is_method_error(m, nullptr)) {
        // The bus checked the error's name; it is plain ASCII.
        const sd_bus_error* e = sd_bus_message_get_error(m);
        const bool absent =
            sd_bus_error_has_names(e, SD_BUS_ERROR_NAME_HAS_NO_OWNER, SD_BUS_ERROR_SERVICE_UNKNOWN);
        self->Over(false, QStringLiteral("no Avahi daemon (%1)")
                              .arg(absent ? QStringLiteral("not running on the system bus")
                                          : QString::fromLatin1(e && e->name ? e->name : "?")));
        return 0;
    }
    if (sd_bus_message_read(m, "o", &path) < 0 || !path) {
        self->Over(false, QStringLiteral("the Avahi daemon's answer to a browse is malformed"));
        return 0;
    }
    self->m_path = path;
    for (const auto& [itemPath, service] : self->m_early)
        if (itemPath == self->m_path)
            self->Queue(service);
    self->m_early.clear();
    if (std::find(self->m_earlyAllForNow.begin(), self->m_earlyAllForNow.end(), self->m_path) !=
        self->m_earlyAllForNow.end())
        self->m_end.AllForNow();
    self->m_earlyAllForNow.clear();
    self->EndIfDone();
    return 0;
}

int MdnsBrowser::Round::OnSignal(sd_bus_message* m, void* data, sd_bus_error*)
{
    auto* self = static_cast<Round*>(data);
    const char* path = sd_bus_message_get_path(m);
    if (!path)
        return 0;
    const bool ours = !self->m_path.empty() && self->m_path == path;
    if (sd_bus_message_is_signal(m, kBrowserInterface, "Failure")) {
        if (ours)
            self->Over(true, QString());
        return 0;
    }
    if (sd_bus_message_is_signal(m, kBrowserInterface, "AllForNow")) {
        if (ours) {
            self->m_end.AllForNow();
            self->EndIfDone();
        } else if (self->m_path.empty() && int(self->m_earlyAllForNow.size()) < kMaxResolvers) {
            self->m_earlyAllForNow.emplace_back(path);
        }
        return 0;
    }
    if (!sd_bus_message_is_signal(m, kBrowserInterface, "ItemNew"))
        return 0;
    Service s;
    const char *name = nullptr, *type = nullptr, *domain = nullptr;
    std::uint32_t flags = 0;
    if (sd_bus_message_read(m, "iisssu", &s.interface, &s.protocol, &name, &type, &domain, &flags) <
        0)
        return 0;
    s.name = name;
    s.type = type;
    s.domain = domain;
    if (ours)
        self->Queue(s);
    else if (self->m_path.empty() && int(self->m_early.size()) < kMaxResolvers)
        self->m_early.emplace_back(path, std::move(s));
    return 0;
}

void MdnsBrowser::Round::Queue(const Service& s)
{
    if (m_taken >= kMaxResolvers)
        return;
    ++m_taken;
    m_end.ResolveTaken();
    m_pending.push_back(s);
    ResolveMore();
}

void MdnsBrowser::Round::ResolveMore()
{
    while (!m_over && m_resolving < kResolversAtOnce && !m_pending.empty()) {
        const Service s = std::move(m_pending.front());
        m_pending.pop_front();
        if (CallServer(m_bus, "ResolveService", OnResolved, this, "iisssiu", s.interface,
                       s.protocol, s.name.c_str(), s.type.c_str(), s.domain.c_str(), kProtoUnspec,
                       0u) >= 0)
            ++m_resolving;
        else
            m_end.ResolveEnded();  // never to be answered
    }
}

// The round's answers are all in: the daemon has said all for now and
// every resolve has been answered.
void MdnsBrowser::Round::EndIfDone()
{
    if (m_end.Over())
        Over(true, QString());
}

int MdnsBrowser::Round::OnResolved(sd_bus_message* m, void* data, sd_bus_error*)
{
    auto* self = static_cast<Round*>(data);
    --self->m_resolving;
    self->m_end.ResolveEnded();
    std::int32_t interface = kIfUnspec, protocol = kProtoUnspec, aprotocol = kProtoUnspec;
    const char *name = nullptr, *type = nullptr, *domain = nullptr, *host = nullptr,
               *address = nullptr;
    std::uint16_t port = 0;
    if (!sd_bus_message_is_method_error(m, nullptr) &&
        sd_bus_message_read(m, "iissssisq", &interface, &protocol, &name, &type, &domain, &host,
                            &aprotocol, &address, &port) >= 0 &&
        host && address) {
        const QString hostName = QString::fromUtf8(host);
        const QString where = ServiceAddress(address, aprotocol, interface);
        // Reported from the event loop: a slot may do anything, even run
        // one, and sd_bus_process must not be entered again meanwhile.
        MdnsBrowser* owner = self->m_owner;
        QMetaObject::invokeMethod(
            owner, [owner, hostName, where] { emit owner->serviceFound(hostName, where); },
            Qt::QueuedConnection);
    }
    self->ResolveMore();
    self->EndIfDone();
    return 0;
}

void MdnsBrowser::Round::Over(bool ran, const QString& reason)
{
    if (m_over)
        return;
    m_over = true;
    m_read->setEnabled(false);
    m_write->setEnabled(false);
    m_busTimer.stop();
    MdnsBrowser* owner = m_owner;
    const unsigned serial = m_serial;
    QMetaObject::invokeMethod(
        owner, [owner, serial, ran, reason] { owner->Finish(serial, ran, reason); },
        Qt::QueuedConnection);
}

MdnsBrowser::MdnsBrowser(QObject* parent) : QObject(parent)
{
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        const bool ran = m_round && m_round->Ran();
        Finish(m_serial, ran,
               ran ? QString()
                   : QStringLiteral("the Avahi daemon did not answer within %1 ms").arg(m_ms));
    });
}

MdnsBrowser::~MdnsBrowser() = default;

void MdnsBrowser::Start(int ms)
{
    if (m_running)
        return;
    m_running = true;
    m_ms = ms;
    m_round = std::make_unique<Round>(this, ++m_serial, ms);
    QString reason;
    if (!m_round->Open(reason)) {
        // Reported from the event loop, as every end is.
        const unsigned serial = m_serial;
        QMetaObject::invokeMethod(
            this, [this, serial, reason] { Finish(serial, false, reason); }, Qt::QueuedConnection);
        return;
    }
    m_deadline.start(ms);
}

void MdnsBrowser::Finish(unsigned serial, bool ran, const QString& reason)
{
    if (!m_running || serial != m_serial)
        return;
    m_deadline.stop();
    m_round.reset();
    m_running = false;
    emit finished(ran, reason);
}
