#pragma once

#include <windows.h>
#include <winsock2.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A tiny HTTP server on 127.0.0.1 for tests of the embedded browser: it notes the path of
// every request it gets and answers with a small page. Requests for paths that begin with
// "/hold" get no answer until ReleaseHeld, so that a navigation stays under way for as long
// as a test wants.
//
// Winsock is loaded at run time so that the test programs need no import library beyond
// the toolkit's own.
class LoopbackHttpServer {
public:
    LoopbackHttpServer() {
        if (!m_api.Load()) return;
        WSADATA data = {};
        if (m_api.startup(MAKEWORD(2, 2), &data) != 0) return;
        m_started = true;
        m_listener = m_api.socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        if (m_listener == INVALID_SOCKET) return;
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        // 127.0.0.1 and "any port" in network byte order, without ws2_32's helpers.
        const unsigned char loopback[4] = {127, 0, 0, 1};
        memcpy(&address.sin_addr, loopback, sizeof(loopback));
        address.sin_port = 0;
        int length = sizeof(address);
        if (m_api.bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            m_api.listen(m_listener, SOMAXCONN) != 0 ||
            m_api.getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        const unsigned char* port = reinterpret_cast<const unsigned char*>(&address.sin_port);
        m_port = port[0] << 8 | port[1];
        m_thread = std::thread([this] { Serve(); });
    }

    ~LoopbackHttpServer() {
        m_stopping = true;
        if (m_thread.joinable()) m_thread.join();
        ReleaseHeld();
        if (m_listener != INVALID_SOCKET) m_api.closesocket(m_listener);
        if (m_started) m_api.cleanup();
    }

    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    bool IsListening() const { return m_port != 0; }
    std::u16string Url(const std::string& path) const {
        const std::string url = "http://127.0.0.1:" + std::to_string(m_port) + path;
        return std::u16string(url.begin(), url.end());
    }

    bool Saw(const std::string& path) const {
        std::lock_guard lock(m_mutex);
        return Seen(path);
    }
    // Answers the held requests; their navigations then finish.
    void ReleaseHeld() {
        std::lock_guard lock(m_mutex);
        for (SOCKET connection : m_held) Respond(connection);
        m_held.clear();
    }

private:
    struct WinsockApi {
        template <typename Function>
        bool Bind(HMODULE module, const char* name, Function& function) {
            // Through void(*)(): the one cast between function types the compiler accepts quietly.
            function =
                reinterpret_cast<Function>(reinterpret_cast<void (*)()>(::GetProcAddress(module, name)));
            return function != nullptr;
        }
        WinsockApi() = default;
        WinsockApi(const WinsockApi&) = delete;
        WinsockApi& operator=(const WinsockApi&) = delete;
        ~WinsockApi() {
            if (module) ::FreeLibrary(module);
        }
        bool Load() {
            module = ::LoadLibraryW(L"ws2_32.dll");
            return module && Bind(module, "WSAStartup", startup) && Bind(module, "WSACleanup", cleanup) &&
                   Bind(module, "socket", socket) && Bind(module, "bind", bind) &&
                   Bind(module, "listen", listen) && Bind(module, "accept", accept) &&
                   Bind(module, "recv", recv) && Bind(module, "send", send) &&
                   Bind(module, "select", select) && Bind(module, "shutdown", shutdown) &&
                   Bind(module, "closesocket", closesocket) && Bind(module, "getsockname", getsockname);
        }
        HMODULE module = nullptr;
        decltype(&::WSAStartup) startup = nullptr;
        decltype(&::WSACleanup) cleanup = nullptr;
        decltype(&::socket) socket = nullptr;
        decltype(&::bind) bind = nullptr;
        decltype(&::listen) listen = nullptr;
        decltype(&::accept) accept = nullptr;
        decltype(&::recv) recv = nullptr;
        decltype(&::send) send = nullptr;
        decltype(&::select) select = nullptr;
        decltype(&::shutdown) shutdown = nullptr;
        decltype(&::closesocket) closesocket = nullptr;
        decltype(&::getsockname) getsockname = nullptr;
    };

    void Serve() {
        while (!m_stopping) {
            // Wakes up now and then to notice the destructor.
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(m_listener, &readable);
            timeval wait = {0, 100 * 1000};
            if (m_api.select(0, &readable, nullptr, nullptr, &wait) <= 0) continue;
            const SOCKET connection = m_api.accept(m_listener, nullptr, nullptr);
            if (connection != INVALID_SOCKET) Answer(connection);
        }
    }

    void Answer(SOCKET connection) {
        std::string request;
        char buffer[2048];
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 16 * 1024) {
            const int received = m_api.recv(connection, buffer, sizeof(buffer), 0);
            if (received <= 0) break;
            request.append(buffer, static_cast<size_t>(received));
        }
        // "GET /path HTTP/1.1"
        const size_t pathStart = request.find(' ');
        const size_t pathEnd = pathStart == std::string::npos ? pathStart : request.find(' ', pathStart + 1);
        const std::string path = pathEnd == std::string::npos
                                     ? std::string()
                                     : request.substr(pathStart + 1, pathEnd - pathStart - 1);

        std::lock_guard lock(m_mutex);
        // A path is held once: the network layer may ask again for a page it got no answer
        // to, and the repeat must not keep the navigation alive for ever.
        const bool heldBefore = Seen(path);
        m_paths.push_back(path);
        if (path.rfind("/hold", 0) == 0 && !heldBefore) {
            m_held.push_back(connection);
            return;
        }
        Respond(connection);
    }

    void Respond(SOCKET connection) {
        const std::string body = "<html><head><title>page</title></head><body>page</body></html>";
        const std::string response =
            "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(body.size()) +
            "\r\nConnection: close\r\n\r\n" + body;
        m_api.send(connection, response.data(), static_cast<int>(response.size()), 0);
        m_api.shutdown(connection, SD_SEND);
        m_api.closesocket(connection);
    }

    bool Seen(const std::string& path) const {
        for (const std::string& seen : m_paths) {
            if (seen == path) return true;
        }
        return false;
    }

    WinsockApi m_api;
    bool m_started = false;
    SOCKET m_listener = INVALID_SOCKET;
    int m_port = 0;
    std::atomic<bool> m_stopping = false;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_paths;
    std::vector<SOCKET> m_held;
};
