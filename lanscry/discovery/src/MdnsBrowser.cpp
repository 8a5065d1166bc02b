// SPDX-License-Identifier: GPL-3.0-or-later
#include "discovery/MdnsBrowser.h"

#include "common/Ascii.h"

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-common/error.h>
#include <avahi-common/simple-watch.h>

#include <QMetaObject>

#include <chrono>
#include <net/if.h>

namespace {

constexpr int kStepMs = 100;  // the longest wait between two looks at m_stop

// What the Avahi callbacks share within one round (its thread only).
struct RoundState {
    MdnsBrowser* owner = nullptr;
    AvahiClient* client = nullptr;
    int resolvers = 0;
    bool failed = false;
};

void OnResolved(AvahiServiceResolver* r, AvahiIfIndex interface, AvahiProtocol,
                AvahiResolverEvent event, const char*, const char*, const char*, const char* host,
                const AvahiAddress* a, uint16_t, AvahiStringList*, AvahiLookupResultFlags,
                void* data)
{
    auto* state = static_cast<RoundState*>(data);
    if (event == AVAHI_RESOLVER_FOUND && host && a) {
        char text[AVAHI_ADDRESS_STR_MAX] = {};
        avahi_address_snprint(text, sizeof text, a);
        QString address = QString::fromLatin1(text);
        // A link-local IPv6 address is useless without its interface.
        if (a->proto == AVAHI_PROTO_INET6 && StartsWithFold(text, "fe80:")) {
            char name[IF_NAMESIZE] = {};
            if (interface >= 0 && if_indextoname(unsigned(interface), name))
                address += u'%' + QString::fromLatin1(name);
        }
        const QString hostName = QString::fromUtf8(host);
        MdnsBrowser* owner = state->owner;
        QMetaObject::invokeMethod(
            owner, [owner, hostName, address] { emit owner->serviceFound(hostName, address); },
            Qt::QueuedConnection);
    }
    avahi_service_resolver_free(r);
}

void OnBrowsed(AvahiServiceBrowser*, AvahiIfIndex interface, AvahiProtocol protocol,
               AvahiBrowserEvent event, const char* name, const char* type, const char* domain,
               AvahiLookupResultFlags, void* data)
{
    auto* state = static_cast<RoundState*>(data);
    if (event == AVAHI_BROWSER_FAILURE) {
        state->failed = true;
        return;
    }
    if (event != AVAHI_BROWSER_NEW || state->resolvers >= MdnsBrowser::kMaxResolvers)
        return;
    if (avahi_service_resolver_new(state->client, interface, protocol, name, type, domain,
                                   AVAHI_PROTO_UNSPEC, AvahiLookupFlags(0), OnResolved, state))
        ++state->resolvers;
}

void OnClientState(AvahiClient*, AvahiClientState s, void* data)
{
    if (s == AVAHI_CLIENT_FAILURE)
        static_cast<RoundState*>(data)->failed = true;
}

}  // namespace

MdnsBrowser::MdnsBrowser(QObject* parent) : QObject(parent) {}

MdnsBrowser::~MdnsBrowser()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

void MdnsBrowser::Start(int ms)
{
    if (m_running)
        return;
    if (m_thread.joinable())
        m_thread.join();
    m_running = true;
    m_stop = false;
    m_thread = std::thread([this, ms] { Round(ms); });
}

void MdnsBrowser::Round(int ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    bool ran = false;
    QString reason;
    RoundState state;
    state.owner = this;
    AvahiSimplePoll* poll = avahi_simple_poll_new();
    if (!poll) {
        reason = QStringLiteral("cannot make Avahi's poll loop");
    } else {
        int error = 0;
        state.client = avahi_client_new(avahi_simple_poll_get(poll), AvahiClientFlags(0),
                                        OnClientState, &state, &error);
        if (!state.client) {
            reason = QStringLiteral("no Avahi daemon (%1)")
                         .arg(QString::fromUtf8(avahi_strerror(error)));
        } else {
            AvahiServiceBrowser* browser = avahi_service_browser_new(
                state.client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, "_smb._tcp", nullptr,
                AvahiLookupFlags(0), OnBrowsed, &state);
            if (!browser) {
                reason =
                    QStringLiteral("Avahi cannot browse: %1")
                        .arg(QString::fromUtf8(avahi_strerror(avahi_client_errno(state.client))));
            } else {
                ran = true;
                while (!m_stop && !state.failed) {
                    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                          deadline - std::chrono::steady_clock::now())
                                          .count();
                    if (left <= 0)
                        break;
                    if (avahi_simple_poll_iterate(poll, int(std::min<long long>(left, kStepMs))) !=
                        0)
                        break;
                }
                avahi_service_browser_free(browser);
            }
            // Frees the resolvers still open, too.
            avahi_client_free(state.client);
        }
        avahi_simple_poll_free(poll);
    }
    QMetaObject::invokeMethod(
        this,
        [this, ran, reason] {
            if (m_thread.joinable())
                m_thread.join();
            m_running = false;
            emit finished(ran, reason);
        },
        Qt::QueuedConnection);
}
