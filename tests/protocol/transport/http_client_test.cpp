// The HTTP client against a fake web server on 127.0.0.1: the request it sends, redirects,
// error pages, and the bounds that keep a broken server from holding it up.
#include "support/fake_http_server.h"
#include "transport/http_client.h"
#include "transport/url_encoder.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <string>
#include <vector>

namespace kestrix {
namespace {

using test::FakeHttpServer;

const std::string kAccept1 = "Accept: www/source, text/html, video/mpeg, image/jpeg, image/x-tiff\r\n";
const std::string kAccept2 =
    "Accept: image/x-rgb, image/x-xbm, image/gif, */*, application/postscript\r\n";
const std::string kContentType = "Content-type: application/x-www-form-urlencoded\r\n";

std::string expectedRequest(const std::string &path, const std::string &extra = {})
{
    return "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n" + kAccept1 + kAccept2 + extra +
           kContentType + "\r\n";
}

double cpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

TEST(HttpClient, GetSendsTheRequestLinesAndKeepsBodyAndHeader)
{
    FakeHttpServer server;
    server.on("/pop3/release.txt",
              FakeHttpServer::reply(200, "OK", "line 1\r\nKestrix 3.0.3\r\n", {"Server: fake"}));
    TNMHTTP http;
    http.ReportLevel = 2;
    std::vector<std::string> statuses;
    int successes = 0;
    http.OnStatus = [&](TPowersock *, const std::string &text) { statuses.push_back(text); };
    http.OnSuccess = [&](std::uint8_t cmd) {
        EXPECT_EQ(cmd, 0);
        ++successes;
    };

    http.Get(server.url("/pop3/release.txt"));

    ASSERT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(server.requests()[0], expectedRequest("/pop3/release.txt"));
    EXPECT_EQ(http.Port, server.port());
    EXPECT_EQ(http.ReplyCode(), 200);
    EXPECT_EQ(http.Body, "line 1\r\nKestrix 3.0.3\r\n");
    EXPECT_EQ(http.Header, "HTTP/1.0 200 OK\r\nServer: fake\r\nContent-Length: 23\r\n\r\n");
    EXPECT_EQ(http.BytesTotal(), 23);
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(statuses.back(), "Transaction Completed");
    EXPECT_FALSE(http.Connected());
}

TEST(HttpClient, OptionalHeaderValuesAreSent)
{
    FakeHttpServer server;
    server.on("/", FakeHttpServer::reply(200, "OK", "x"));
    TNMHTTP http;
    http.HeaderInfo.LocalMailAddress = "joe@example.org";
    http.HeaderInfo.LocalProgram = "Kestrix";
    http.HeaderInfo.Referer = "http://example.org/";
    http.HeaderInfo.UserId = "Aladdin";
    http.HeaderInfo.Password = "open sesame";

    http.Get(server.url("/"));

    ASSERT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(server.requests()[0],
              expectedRequest("/", "From: joe@example.org\r\nUser-Agent: Kestrix\r\n"
                                   "Referer: http://example.org/\r\n"
                                   "Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n"));
}

TEST(HttpClient, UrlWithoutPathAsksForTheRoot)
{
    FakeHttpServer server;
    server.on("/", FakeHttpServer::reply(200, "OK", "root"));
    TNMHTTP http;
    http.Get(server.url(""));
    ASSERT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(server.requests()[0], expectedRequest("/"));
    EXPECT_EQ(http.Path(), "/");
    EXPECT_EQ(http.Body, "root");
}

TEST(HttpClient, ParseUrlFindsHostPortAndPath)
{
    struct Case {
        std::string url;
        std::string host;
        std::int32_t port;
        std::string path;
    };
    const std::vector<Case> cases = {
        {"http://www.example.org/pop3/release.txt", "www.example.org", 80, "/pop3/release.txt"},
        {"http://www.example.org:8080/a?b=c", "www.example.org", 8080, "/a?b=c"},
        {"HTTP://www.example.org", "www.example.org", 80, "/"},
        {"http://www.example.org/", "www.example.org", 80, "/"},
        {"www.example.org/index.html", "www.example.org", 99, "/index.html"},  // no scheme: port kept
        {"www.example.org:81", "www.example.org", 81, "/"},
        {"ftp://files.example.org/x", "files.example.org", 21, "/x"},
        {"gopher://hole.example.org/", "hole.example.org", 70, "/"},
        {"/relative/page", "kept.example.org", 99, "/relative/page"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url);
        TNMHTTP http;
        http.Host = "kept.example.org";
        http.Port = 99;
        http.setURL(c.url);
        http.ParseURL();
        EXPECT_EQ(http.Host, c.host);
        EXPECT_EQ(http.Port, c.port);
        EXPECT_EQ(http.Path(), c.path);
    }
}

// Failures raised before anything is sent.
TEST(HttpClient, BadUrlsAreRefusedBeforeConnecting)
{
    struct Case {
        std::string url;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"", "Empty URL"},
        {"http://www.example.org:80x/", "'80x' is not a valid integer value"},
        {"http://www.example.org:70000/", "'70000' is not a valid port number"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url);
        TNMHTTP http;
        bool aboutToSend = false;
        http.OnAboutToSend = [&](TPowersock *) { aboutToSend = true; };
        try {
            http.Get(c.url);
            ADD_FAILURE() << "no failure";
        } catch (const Exception &error) {
            EXPECT_EQ(error.what(), c.message);
        }
        EXPECT_FALSE(aboutToSend);
    }
}

TEST(HttpClient, RedirectsAreFollowedToAbsoluteAndRelativeLocations)
{
    struct Case {
        const char *name;
        std::string location;  // "PORT" stands for the server's port
    };
    const std::vector<Case> cases = {
        {"absolute", "http://127.0.0.1:PORT/new/page.txt"},
        {"relative to the server", "/new/page.txt"},
        {"bare name", "page2.txt"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeHttpServer server;
        std::string location = c.location;
        if (const auto at = location.find("PORT"); at != std::string::npos)
            location.replace(at, 4, std::to_string(server.port()));
        server.on("/old.txt", FakeHttpServer::reply(302, "Found", "moved", {"Location: " + location}));
        server.on("/new/page.txt", FakeHttpServer::reply(200, "OK", "new page"));
        server.on("/page2.txt", FakeHttpServer::reply(200, "OK", "new page"));
        TNMHTTP http;
        int redirects = 0;
        http.OnRedirect = [&](bool &) { ++redirects; };

        http.Get(server.url("/old.txt"));

        EXPECT_EQ(http.ReplyCode(), 200);
        EXPECT_EQ(http.Body, "new page");
        EXPECT_EQ(redirects, 1);
        const std::string wantPath = location == "page2.txt" ? "/page2.txt" : "/new/page.txt";
        ASSERT_EQ(server.requestCount(), 2u);
        EXPECT_EQ(server.requests()[1], expectedRequest(wantPath));
    }
}

TEST(HttpClient, CookieReceivedWithARedirectIsSentAgain)
{
    FakeHttpServer server;
    server.on("/login", FakeHttpServer::reply(302, "Found", "",
                                              {"Set-Cookie: session=42", "Location: /home"}));
    server.on("/home", FakeHttpServer::reply(200, "OK", "welcome"));
    TNMHTTP http;
    http.Get(server.url("/login"));
    ASSERT_EQ(server.requestCount(), 2u);
    EXPECT_EQ(server.requests()[1], expectedRequest("/home", "Cookie: session=42\r\n"));
    EXPECT_EQ(http.HeaderInfo.Cookie, "session=42");
    EXPECT_EQ(http.Body, "welcome");
}

TEST(HttpClient, RedirectLoopEndsAfterFiveRedirects)
{
    FakeHttpServer server;
    server.on("/loop", FakeHttpServer::reply(302, "Found", "", {"Location: /loop"}));
    TNMHTTP http;
    try {
        http.Get(server.url("/loop"));
        ADD_FAILURE() << "the loop went through";
    } catch (const Exception &error) {
        EXPECT_EQ(std::string(error.what()), "Too many redirects (more than 5)");
    }
    EXPECT_EQ(server.requestCount(), 6u);
    EXPECT_FALSE(http.Connected());
}

TEST(HttpClient, OtherRedirectCodesEndTheRequest)
{
    for (const int code : {303, 304, 307, 399}) {
        SCOPED_TRACE(code);
        FakeHttpServer server;
        server.on("/page", FakeHttpServer::reply(code, "Other", "", {"Location: /elsewhere"}));
        TNMHTTP http;
        http.Get(server.url("/page"));
        EXPECT_EQ(http.ReplyCode(), code);
        EXPECT_EQ(server.requestCount(), 1u);
    }
}

TEST(HttpClient, NotFoundFiresOnFailureAndKeepsTheErrorPage)
{
    FakeHttpServer server;
    TNMHTTP http;
    int failures = 0;
    int successes = 0;
    http.OnFailure = [&](std::uint8_t) { ++failures; };
    http.OnSuccess = [&](std::uint8_t) { ++successes; };
    EXPECT_NO_THROW(http.Get(server.url("/missing.txt")));
    EXPECT_EQ(http.ReplyCode(), 404);
    EXPECT_EQ(http.Body, "<html>no such page</html>\r\n");
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(successes, 0);
}

TEST(HttpClient, SilentServerEndsAtTheTimeOutWithoutSpinning)
{
    FakeHttpServer server;
    server.silentOn("/slow");
    TNMHTTP http;
    http.RequestTimeOut = 600;
    const double cpuBefore = cpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(http.Get(server.url("/slow")), EAbortError);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = cpuSeconds() - cpuBefore;
    EXPECT_GE(wall, 0.5);
    EXPECT_LT(cpu, wall / 2) << "the client spun while it waited";
    EXPECT_FALSE(http.Connected());
}

TEST(HttpClient, BrokenRepliesAreFailures)
{
    struct Case {
        const char *name;
        std::string path;
        std::string message;
    };
    FakeHttpServer server;
    server.closeOn("/closed");
    server.on("/huge", FakeHttpServer::reply(200, "OK", std::string(2 * 1024 * 1024, 'x')));
    server.on("/longline",
              "HTTP/1.0 200 OK\r\nX-Long: " + std::string(70 * 1024, 'a') + "\r\n\r\nbody");
    const std::vector<Case> cases = {
        {"closed before the status line", "/closed", "Connection closed by server before its reply"},
        {"2 MiB body", "/huge", "Reply body longer than 1048576 bytes"},
        {"header line over 64 KiB", "/longline", "Line longer than 65536 bytes"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TNMHTTP http;
        int successes = 0;
        http.OnSuccess = [&](std::uint8_t) { ++successes; };
        try {
            http.Get(server.url(c.path));
            ADD_FAILURE() << "no failure";
        } catch (const Exception &error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
        EXPECT_EQ(successes, 0);
        EXPECT_TRUE(http.Body.empty() || http.Body == "Default.htm");
        EXPECT_FALSE(http.Connected());
    }
}

TEST(UrlEncoder, FormEncoding)
{
    TNMURL encoder;
    encoder.InputString = "a b&c/\xe9Z9";
    EXPECT_EQ(encoder.Encode(), "a+b%26c%2f%e9Z9");
}

}  // namespace
}  // namespace kestrix
