/*
 * Drives the blocking web_request, its sink form web_request_to, the pollable AsyncWebRequest and
 * the helpers form_encode, open_url and spawn_detached. HTTP cases talk to a LocalHttpServer on
 * the loopback address, whose handler runs on a connection thread, while file cases read from a
 * temporary folder made by the fixture. A test builds a WebRequest, runs it and then compares the
 * response with what the server recorded. Handlers capture locals by reference, so those locals
 * are declared before the server, whose destructor joins its threads before they go away.
 */
#include "platform/net/web_request.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/net/local_http_server.h"

namespace platform {
namespace {

using namespace std::chrono_literals;
using testing::HttpReply;
using testing::LocalHttpServer;
using testing::SeenRequest;
namespace fs = std::filesystem;

class WebRequestTest : public ::testing::Test {
protected:
    // The member initialiser of dir has already run when this body starts, so the folder name is
    // ready here.
    WebRequestTest() {
        Log::instance().set_echo_to_stderr(false);
        fs::create_directories(dir);
    }
    ~WebRequestTest() override { fs::remove_all(dir); }

    std::string write_file(const std::string& name, const std::string& content) {
        const auto path = dir / name;
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before a request can read it.
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }

    // The process id keeps test programs running at the same time apart. Tests within one process
    // reuse the name one after another, since each fixture removes the folder when it ends.
    fs::path dir = fs::temp_directory_path() / ("mr_net_test_" + std::to_string(::getpid()));
};

// Sets the address and leaves the other fields at their defaults, so each test spells out only the
// settings it is about.
WebRequest get(std::string url) {
    WebRequest r;
    r.url = std::move(url);
    return r;
}

TEST_F(WebRequestTest, FileAddressReadsTheFile) {
    const auto path = write_file("a.txt", "first line\nsecond line\n");
    const auto r = web_request(get("file://" + path));
    EXPECT_TRUE(r.ok()) << r.error;
    // A file read has no HTTP status, so success must be judged by ok() and not by comparing the
    // status with 200.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.text, "first line\nsecond line\n");
}

TEST_F(WebRequestTest, MissingFileIsAnErrorNamingThePath) {
    const auto path = (dir / "missing.txt").string();
    const auto r = web_request(get("file://" + path));
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.error.find(path), std::string::npos) << r.error;
}

TEST_F(WebRequestTest, GetSendsHeadersAndUserAgent) {
    LocalHttpServer server([](const SeenRequest&, HttpReply& reply) { reply.send(200, "pong"); });
    WebRequest request = get(server.url("/ping?x=1"));
    request.headers = {{"X-Token", "abc"}, {"Accept", "text/plain"}};
    request.user_agent = "Tester/1.0";
    const auto r = web_request(request);
    EXPECT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.text, "pong");
    // The server records a request before it calls the handler, so once the reply has arrived the
    // entry is certain to be there. The assertion stops the test before the index below could run
    // past an empty list.
    ASSERT_EQ(server.seen().size(), 1u);
    const auto seen = server.seen()[0];
    EXPECT_EQ(seen.method, "GET");
    EXPECT_EQ(seen.target, "/ping?x=1");
    EXPECT_EQ(seen.header("X-Token"), "abc");
    EXPECT_EQ(seen.header("Accept"), "text/plain");
    EXPECT_EQ(seen.header("User-Agent"), "Tester/1.0");
}

TEST_F(WebRequestTest, PostSendsTheFormBodyAsGiven) {
    LocalHttpServer server([](const SeenRequest& r, HttpReply& reply) { reply.send(200, "got " + r.body); });
    WebRequest request = get(server.url("/auth"));
    request.method = "POST";
    // Covers three rules at once: the space becomes +, the two UTF-8 bytes C3 BC become %C3%BC,
    // and the & inside a value becomes %26 so that it can't be taken for a field separator.
    request.body = form_encode({{"name", "a b"}, {"city", "Z\xC3\xBCrich&co"}});
    request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    const auto r = web_request(request);
    EXPECT_TRUE(r.ok()) << r.error;
    // The handler echoes the body it parsed, so this checks the request and the reply path
    // together.
    EXPECT_EQ(r.text, "got name=a+b&city=Z%C3%BCrich%26co");
    const auto seen = server.seen().at(0);
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.body, "name=a+b&city=Z%C3%BCrich%26co");
    EXPECT_EQ(seen.header("Content-Type"), "application/x-www-form-urlencoded");
}

TEST_F(WebRequestTest, ErrorStatusIsAnErrorButKeepsTheBody) {
    LocalHttpServer server([](const SeenRequest&, HttpReply& reply) { reply.send(404, "no such page"); });
    const auto url = server.url("/nothing");
    const auto r = web_request(get(url));
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.status, 404);
    // An error status must not cost the caller the body, as servers often explain the failure
    // there. The error text has to carry both the status and the address.
    EXPECT_EQ(r.text, "no such page");
    EXPECT_NE(r.error.find("404"), std::string::npos) << r.error;
    EXPECT_NE(r.error.find(url), std::string::npos) << r.error;
}

TEST_F(WebRequestTest, SilentServerTimesOutWithinTheLimit) {
    // The handler never answers. It ends when the client gives up and closes the connection, or
    // when the server's destructor sets its stop flag.
    LocalHttpServer server([](const SeenRequest&, HttpReply& reply) { reply.hang(); });
    WebRequest request = get(server.url("/slow"));
    request.timeout_ms = 300;
    const auto begin = std::chrono::steady_clock::now();
    const auto r = web_request(request);
    const auto took = std::chrono::steady_clock::now() - begin;
    EXPECT_FALSE(r.ok());
    // No response head ever came, so there is no status to report.
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.error.find("timed out"), std::string::npos) << r.error;
    EXPECT_TRUE(r.timed_out);
    EXPECT_NE(r.error.find(request.url), std::string::npos) << r.error;
    EXPECT_GE(took, 250ms);  // curl measures the limit on its own clock, a hair early
    EXPECT_LT(took, 5s);     // generous: only "it came back", not a speed goal
}

// Without an overall limit, a line that stops moving ends at the stall limit; one that moves fast
// enough is let through however long it takes.
TEST_F(WebRequestTest, StalledTransferEndsAtTheStallLimitAndAMovingOneDoesNot) {
    LocalHttpServer silent([](const SeenRequest&, HttpReply& reply) { reply.hang(); });
    WebRequest request = get(silent.url("/stalled"));
    // Zero switches the overall limit off, which leaves the stall limit as the only thing that can
    // end this request. The second half of the test reuses the same request with both settings.
    request.timeout_ms = 0;
    request.stall_seconds = 1;
    auto begin = std::chrono::steady_clock::now();
    auto r = web_request(request);
    EXPECT_TRUE(r.timed_out) << r.error;
    // The lower bound sits a little under the one second limit to allow for clock differences; the
    // upper one only shows that the call returned.
    EXPECT_GE(std::chrono::steady_clock::now() - begin, 900ms);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 4s);

    const std::string piece(64 * 1024, 'p');
    // Sends 6 x 64 KiB with 300 ms after each piece. No gap comes near the 1 s stall limit, yet
    // the last piece leaves only after five pauses, about 1500 ms, so the whole transfer outlasts
    // that limit.
    LocalHttpServer moving([&](const SeenRequest&, HttpReply& reply) {
        reply.send_head(200, piece.size() * 6);
        for (int i = 0; i < 6; ++i) {
            if (!reply.send_raw(piece)) return;
            std::this_thread::sleep_for(300ms);
        }
    });
    request.url = moving.url("/moving");
    begin = std::chrono::steady_clock::now();
    r = web_request(request);
    EXPECT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.text.size(), piece.size() * 6);
    EXPECT_GE(std::chrono::steady_clock::now() - begin, 1400ms);  // longer than the stall limit
}

TEST_F(WebRequestTest, AnswerOverTheLimitIsAnErrorWithoutItsText) {
    const std::string body(5000, 'x');
    struct Case {
        const char* name;
        bool announced;  // with Content-Length, or only ended by closing the connection
        std::size_t limit;
        bool ok;
    };
    // The limit is inclusive: a body of 5000 bytes fails at 4999 and passes at 5000. Without
    // Content-Length the size is known only by counting what arrives, so both forms need their own
    // pair of cases.
    for (const Case& c :
         {Case{"announced, over", true, 4999, false}, Case{"streamed, over", false, 4999, false},
          Case{"announced, at the limit", true, 5000, true},
          Case{"streamed, at the limit", false, 5000, true}}) {
        SCOPED_TRACE(c.name);
        LocalHttpServer server([&](const SeenRequest&, HttpReply& reply) {
            if (c.announced)
                reply.send(200, body);
            else
                reply.send_raw("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body);
        });
        WebRequest request = get(server.url("/big"));
        request.max_bytes = c.limit;
        const auto r = web_request(request);
        EXPECT_EQ(r.ok(), c.ok) << r.error;
        if (c.ok) {
            EXPECT_EQ(r.text, body);
        } else {
            // A partial text must not be handed out, or a caller could mistake the first bytes for
            // the whole answer.
            EXPECT_TRUE(r.text.empty());
            EXPECT_NE(r.error.find("larger than " + std::to_string(c.limit) + " bytes"), std::string::npos)
                << r.error;
            // Stopping for size is reported apart from running out of time.
            EXPECT_FALSE(r.timed_out);
        }
    }
}

TEST_F(WebRequestTest, RedirectToALocalFileIsRefused) {
    // The target of the redirect really exists and is readable, so the failure below can't come
    // from a missing file.
    const auto secret = write_file("secret.txt", "do not leak");
    LocalHttpServer server([&](const SeenRequest&, HttpReply& reply) {
        reply.send_raw("HTTP/1.1 302 Found\r\nLocation: file://" + secret +
                       "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    });
    const auto r = web_request(get(server.url("/go")));
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.text.find("do not leak"), std::string::npos);
}

TEST_F(WebRequestTest, OtherSchemesAndMethodsAreRefused) {
    EXPECT_FALSE(web_request(get("ftp://127.0.0.1/x")).ok());
    EXPECT_FALSE(web_request(get("")).ok());
    // The file exists and a plain get of such an address works, so the refusal here can only be
    // due to the method, which the error must name.
    WebRequest put = get("file://" + write_file("p.txt", "x"));
    put.method = "PUT";
    const auto r = web_request(put);
    EXPECT_FALSE(r.ok());
    EXPECT_NE(r.error.find("PUT"), std::string::npos) << r.error;
}

TEST_F(WebRequestTest, SinkGetsTheWholeBodyInPieces) {
    std::string content(1 << 20, '\0');
    // The i * 7 part alone repeats every 256 bytes; i / 1000 shifts the pattern every 1000 bytes,
    // so lost or swapped pieces show up. At i = 1000 the sum is 7001, which leaves 89 in the low
    // byte where the plain pattern would have 88.
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 + i / 1000);
    WebRequest request = get("file://" + write_file("big.bin", content));
    // A quarter of the 1 MiB file, so the sink should be called several times. The test asks only
    // for more than one call and doesn't fix the piece size.
    request.buffer_bytes = 262144;
    std::string received;
    int pieces = 0;
    const auto r = web_request_to(request, [&](const char* data, std::size_t n) {
        received.append(data, n);
        ++pieces;
        return true;
    });
    EXPECT_TRUE(r.ok()) << r.error;
    // With a sink the body goes there alone, and the response text stays empty.
    EXPECT_TRUE(r.text.empty());
    EXPECT_EQ(received, content);
    EXPECT_GT(pieces, 1);
}

TEST_F(WebRequestTest, SinkReturningFalseStopsTheTransfer) {
    const std::string body(4 << 20, 'x');
    LocalHttpServer server([&](const SeenRequest&, HttpReply& reply) {
        reply.send_head(200, body.size(), "application/octet-stream");
        // Goes out in 64 KiB steps and quits at the first failed send, which is how the handler
        // notices that the client has stopped.
        for (std::size_t at = 0; at < body.size(); at += 65536)
            if (!reply.send_raw(std::string_view(body).substr(at, 65536))) return;
    });
    std::size_t received = 0;
    const auto r = web_request_to(get(server.url("/big")), [&](const char*, std::size_t n) {
        // The piece is counted before the decision, so the total includes the one that was
        // refused. That is why it reaches at least 100000 yet stays below the full 4 MiB.
        received += n;
        return received < 100000;
    });
    EXPECT_FALSE(r.ok());
    EXPECT_NE(r.error.find("stopped"), std::string::npos) << r.error;
    EXPECT_GE(received, 100000u);
    EXPECT_LT(received, body.size());
}

TEST_F(WebRequestTest, AsyncRequestIsPolledUntilDone) {
    LocalHttpServer server([](const SeenRequest&, HttpReply& reply) {
        // The delay keeps the request running long enough for the check right after start() to
        // find it unfinished.
        std::this_thread::sleep_for(200ms);
        reply.send(200, "late answer");
    });
    auto request = AsyncWebRequest::start(get(server.url("/late")));
    EXPECT_FALSE(request->is_done());
    int polls = 0;
    while (!request->is_done()) {
        ++polls;
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_GT(polls, 0);
    // The response is read only after is_done() has returned true.
    EXPECT_TRUE(request->response().ok()) << request->response().error;
    EXPECT_EQ(request->response().status, 200);
    EXPECT_EQ(request->response().text, "late answer");
}

struct Host : ComponentOf<Host> {};

// The request is taken by value so that it lives in the coroutine's own frame. The answer is a
// reference, so the caller's string must outlive the routine.
Routine fetch_in_routine(WebRequest request, std::string& answer) {
    auto running = AsyncWebRequest::start(std::move(request));
    co_await wait_until_done(running);
    answer = running->response().ok() ? running->response().text : "error: " + running->response().error;
}

TEST_F(WebRequestTest, RoutineWaitsForTheRequestFrameByFrame) {
    LocalHttpServer server([](const SeenRequest&, HttpReply& reply) {
        std::this_thread::sleep_for(100ms);
        reply.send(200, "from the routine");
    });
    Engine engine{std::make_unique<SimClock>()};
    auto& host = engine.create_object("host").add_component<Host>();
    std::string answer;
    host.start_routine(fetch_in_routine(get(server.url("/r")), answer));
    // One step starts the wait, but the server still sleeps for 100 ms, so nothing can have been
    // written yet.
    engine.step();
    EXPECT_EQ(answer, "");
    EXPECT_TRUE(engine.run_until([&] {
        // The server's delay runs in real time while the engine's clock is simulated, so each
        // check sleeps a little to let the answer arrive.
        std::this_thread::sleep_for(1ms);
        return !answer.empty();
    }));
    EXPECT_EQ(answer, "from the routine");
    EXPECT_GT(engine.time().frame_count, 2);
}

TEST_F(WebRequestTest, DroppingARunningAsyncRequestCancelsIt) {
    LocalHttpServer server([](const SeenRequest&, HttpReply& reply) { reply.hang(); });
    WebRequest request = get(server.url("/never"));
    request.timeout_ms = 60000;
    auto running = AsyncWebRequest::start(request);
    // Gives the request time to get under way, so that the reset below drops a running transfer
    // and not one that hasn't begun.
    std::this_thread::sleep_for(50ms);
    const auto begin = std::chrono::steady_clock::now();
    running.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 5s);  // far below the 60 s limit
}

TEST_F(WebRequestTest, CancelledAsyncRequestSaysSo) {
    LocalHttpServer server([](const SeenRequest&, HttpReply& reply) { reply.hang(); });
    auto running = AsyncWebRequest::start(get(server.url("/never")));
    // Cancelling need not finish the request at once, so the test polls for the end before it
    // reads the error.
    running->cancel();
    while (!running->is_done()) std::this_thread::sleep_for(5ms);
    EXPECT_NE(running->response().error.find("cancelled"), std::string::npos) << running->response().error;
}

TEST(FormEncode, EncodesNamesAndValues) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> fields;
        std::string encoded;
    };
    // An empty value keeps its equals sign, as in e=, and a repeated name is written twice in the
    // given order. Letters, digits and the marks - . _ ~ pass unchanged; separators inside a value
    // are escaped.
    const Case cases[] = {
        {{}, ""},
        {{{"a", "b"}}, "a=b"},
        {{{"k y", "v/1"}, {"e", ""}}, "k+y=v%2F1&e="},
        {{{"safe", "AZaz09-._~"}}, "safe=AZaz09-._~"},
        {{{"q", "x=1&y=?#+%"}}, "q=x%3D1%26y%3D%3F%23%2B%25"},
        {{{"word", "\xC3\xA9t\xC3\xA9"}}, "word=%C3%A9t%C3%A9"},
        {{{"a", "1"}, {"a", "2"}}, "a=1&a=2"},
    };
    for (const auto& c : cases) EXPECT_EQ(form_encode(c.fields), c.encoded);
}

TEST(OpenUrl, OnlyHttpAndHttpsReachTheLauncherAsOneArgument) {
    Log::instance().set_echo_to_stderr(false);
    std::vector<std::vector<std::string>> launched;
    // Stands in for the real launcher and keeps each argument list, so no browser is started and
    // the exact arguments can be compared.
    const UrlLauncher record = [&](const std::vector<std::string>& argv) {
        launched.push_back(argv);
        return true;
    };
    for (const std::string refused :
         {"file:///etc/passwd", "javascript:alert(1)", "ftp://host/x", "", "http//x", "mailto:a@b.c",
          "https://a b", "http://x\n--help", "-http://x", "https://x/;rm -rf ~"}) {
        EXPECT_FALSE(open_url(refused, record)) << refused;
    }
    // The refusals must happen before the launcher is called, not merely be reported afterwards.
    EXPECT_TRUE(launched.empty());
    EXPECT_TRUE(open_url("https://example.com/a?b=c&d='e'", record));
    // The scheme is matched in any case, and the address is passed on unchanged: $(id) stays plain
    // text because it is part of one argument and no shell reads it.
    EXPECT_TRUE(open_url("HTTP://EXAMPLE.COM/$(id)", record));
    ASSERT_EQ(launched.size(), 2u);
    EXPECT_EQ(launched[0], (std::vector<std::string>{"xdg-open", "https://example.com/a?b=c&d='e'"}));
    EXPECT_EQ(launched[1], (std::vector<std::string>{"xdg-open", "HTTP://EXAMPLE.COM/$(id)"}));
}

TEST(OpenUrl, FailingLauncherIsReported) {
    Log::instance().set_echo_to_stderr(false);
    // The address itself is acceptable, so the false result comes from the launcher.
    EXPECT_FALSE(open_url("https://example.com", [](const std::vector<std::string>&) { return false; }));
}

TEST(SpawnDetached, StartsProgramsFromThePathWithoutAShell) {
    // A program that can't be started is reported to the caller even though the child is detached,
    // and an empty argument list is refused.
    EXPECT_TRUE(spawn_detached({"true"}));
    EXPECT_FALSE(spawn_detached({"mr-no-such-program-anywhere"}));
    EXPECT_FALSE(spawn_detached({}));
}

}  // namespace
}  // namespace platform
