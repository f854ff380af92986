#pragma once
// Clients trying to log in to a handshake server among peers that connect and never log in, driven
// step by step on a clock the test moves by hand: every try is counted by how it ended. The server
// is polled by the caller's function (a game server's frame, a debugger server's own poll, the
// debugger link's service).
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Networking/Network_Main.h"
#include "Support/Support_Timer.h"

namespace logintest {

inline std::string Word(uint32_t v) {
    const char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    return std::string(b, 4);
}
inline std::string LoginBytes() { return Word(kLoginWord1) + Word(kLoginWord2) + Word(16) + Word(0); }
inline std::string AcceptBytes() { return Word(kAcceptWord1) + Word(kAcceptWord2) + Word(12); }
inline std::string GreetingBytes() { return std::string(kGreeting, kGreetingSize); }
inline std::string RefusalBytes() { return std::string(kRefusal, kRefusalSize); }

// The clock of Timer_GetMicros while it lives.
inline uint64_t g_now = 0;
struct FakeClock {
    FakeClock() {
        g_now = Timer_GetMicros();
        Timer_SetClock([] { return g_now; });
    }
    ~FakeClock() { Timer_SetClock(nullptr); }
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;
    static void Advance(int milliseconds) { g_now += static_cast<uint64_t>(milliseconds) * 1000; }
    static uint64_t Millis() { return g_now / 1000; }
};

inline sockaddr_in Loopback(int port) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return to;
}

// A loopback client: its connect is complete before the server accepts it, and it is read without
// waiting.
struct Client {
    explicit Client(int port) : bornAt(FakeClock::Millis()) {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        const sockaddr_in to = Loopback(port);
        EXPECT_EQ(connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to), 0);
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    ~Client() { close(fd); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;
    // Takes what has arrived; true once the server has closed the connection.
    bool Take() {
        char buffer[256];
        for (;;) {
            const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n > 0) {
                got.append(buffer, static_cast<size_t>(n));
                continue;
            }
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) ended = true;
            return ended;
        }
    }
    void Send(const std::string& bytes) {
        EXPECT_EQ(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    }
    bool Greeted() const { return got.compare(0, kGreetingSize, GreetingBytes()) == 0; }
    bool Accepted() const { return got == GreetingBytes() + AcceptBytes(); }
    // The refusal, at the accept or in place of the acceptance.
    bool Refused() const { return got == RefusalBytes() || got == GreetingBytes() + RefusalBytes(); }
    int fd = -1;
    bool ended = false;
    std::string got;
    uint64_t bornAt;   // milliseconds of the fake clock
};

// A connection that ends with a reset straight after its connect, before the server accepts it.
inline void ConnectAndReset(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in to = Loopback(port);
    EXPECT_EQ(connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to), 0);
    const linger abortive{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
    close(fd);
}

// Peers that connect and never log in.
struct Crowd {
    int count;      // connected at once, each connecting again as soon as its connection ends; 0: a flood
    int every;      // a flood's milliseconds between connects
    int hold;       // milliseconds each keeps its connection before closing it; 0: until the server does
    bool oneByte;   // sends the login's first byte once greeted
};

struct Tries {
    Crowd crowd;
    int residents;    // clients logged in before the tries and kept throughout
    int loginAfter;   // milliseconds from a joiner's greeting to its login
    int stay;         // milliseconds a joiner stays logged in before it leaves
    int tries;
};

// How the tries ended, each counted once, and the residents the server closed.
struct Tally {
    int joined = 0;      // accepted, then left of its own accord
    int refused = 0;     // "QV:BYE"
    int dropped = 0;     // closed before its login was answered, without the refusal
    int unanswered = 0;  // no outcome within the try's time
    int displaced = 0;   // closed by the server after its login was accepted
    int residentsClosed = 0;
    int Tried() const { return joined + refused + dropped + unanswered + displaced; }
    std::string Text() const {
        return "joined " + std::to_string(joined) + ", refused " + std::to_string(refused) + ", dropped " +
               std::to_string(dropped) + ", unanswered " + std::to_string(unanswered) + ", displaced " +
               std::to_string(displaced) + ", residents closed " + std::to_string(residentsClosed);
    }
};

constexpr int kStepMillis = 5;

// Runs the tries against the server on the port, polling it with `poll` after every connect (so the
// listen backlog never fills) and once a step; the clock must be a FakeClock.
inline Tally RunTries(int port, const Tries& t, const std::function<void()>& poll) {
    Tally tally;
    auto connectOne = [&] {
        auto c = std::make_unique<Client>(port);
        poll();
        return c;
    };
    std::vector<std::unique_ptr<Client>> residents;
    for (int r = 0; r < t.residents; ++r) {
        residents.push_back(connectOne());
        Client& c = *residents.back();
        for (int i = 0; i < 100 && !c.Greeted(); ++i, poll()) c.Take();
        c.Send(LoginBytes());
        for (int i = 0; i < 100 && !c.Accepted(); ++i, poll()) c.Take();
        EXPECT_TRUE(c.Accepted()) << "resident " << r;
    }
    std::vector<std::unique_ptr<Client>> crowd(static_cast<size_t>(t.crowd.count));
    std::vector<bool> byteSent(crowd.size());
    std::vector<std::unique_ptr<Client>> flood;
    uint64_t lastFlood = 0;
    std::unique_ptr<Client> joiner;
    uint64_t greetedAt = 0, acceptedAt = 0;
    bool loginSent = false;
    const int tryLimit = 10000;   // milliseconds: longer than the login time-out
    for (int step = 0; step < 100000 && tally.Tried() < t.tries; ++step) {
        FakeClock::Advance(kStepMillis);
        const uint64_t now = FakeClock::Millis();
        for (size_t i = 0; i < crowd.size(); ++i) {
            auto& s = crowd[i];
            if (s) s->Take();
            if (!s || s->ended || (t.crowd.hold > 0 && now - s->bornAt >= static_cast<uint64_t>(t.crowd.hold))) {
                s.reset();
                s = connectOne();
                byteSent[i] = false;
            }
            s->Take();
            if (t.crowd.oneByte && s->Greeted() && !byteSent[i]) {
                s->Send("\x31");
                byteSent[i] = true;
            }
        }
        if (t.crowd.count == 0) {
            std::erase_if(flood, [&](const auto& c) { return c->Take() || now - c->bornAt >= static_cast<uint64_t>(t.crowd.hold); });
            if (now - lastFlood >= static_cast<uint64_t>(t.crowd.every)) {
                flood.push_back(connectOne());
                lastFlood = now;
            }
        }
        if (!joiner) {
            joiner = connectOne();
            greetedAt = acceptedAt = 0;
            loginSent = false;
        }
        poll();
        joiner->Take();
        bool over = true;
        if (joiner->Accepted() && !joiner->ended) {
            if (acceptedAt == 0) acceptedAt = now;
            if (now - acceptedAt >= static_cast<uint64_t>(t.stay)) ++tally.joined;
            else over = false;
        } else if (joiner->ended) {
            if (joiner->Accepted()) ++tally.displaced;
            else if (joiner->Refused()) ++tally.refused;
            else ++tally.dropped;
        } else if (now - joiner->bornAt > static_cast<uint64_t>(tryLimit)) {
            ++tally.unanswered;
        } else {
            over = false;
            if (joiner->Greeted() && greetedAt == 0) greetedAt = now;
            if (greetedAt != 0 && !loginSent && now - greetedAt >= static_cast<uint64_t>(t.loginAfter)) {
                joiner->Send(LoginBytes());
                loginSent = true;
            }
        }
        if (over) joiner.reset();
        for (auto& r : residents) {
            if (r && r->Take()) {
                ++tally.residentsClosed;
                r.reset();
            }
        }
    }
    for (auto& r : residents) EXPECT_TRUE(!r || r->got == GreetingBytes() + AcceptBytes());
    return tally;
}

}  // namespace logintest
