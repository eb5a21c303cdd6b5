/*
 * Drives VoxNetwork against small HTTP servers started inside the tests and checks both ends: what
 * the client returns, logs, throws or stores, and which requests the server saw. Text requests and
 * downloads block the caller, while the post routine needs a component in an engine whose frames
 * are stepped. The debug switch, stop flag, last post result, error event and instance are static,
 * so the fixture resets them around each test. Downloads are also checked by what they leave in a
 * temporary folder.
 */
#include "sdk/foundation/vox_network.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include "support/log_and_files.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/net/local_http_server.h"

namespace {

using namespace std::chrono_literals;
using platform::Log;
using platform::LogLevel;
using platform::NetworkReachability;
using platform::testing::HttpReply;
using platform::testing::LocalHttpServer;
using platform::testing::SeenRequest;
namespace fs = std::filesystem;

// Gives each test a reset VoxNetwork, an empty log history, a temporary folder and an engine of
// its own.
class VoxNetworkTest : public ::testing::Test {
protected:
    // dir and engine are members, so they are already built when this body runs and the folder can
    // be created from dir.
    VoxNetworkTest() {
        Log::instance().set_echo_to_stderr(false);
        Log::instance().clear_history();
        VoxNetwork::Reset();
        fs::create_directories(dir);
    }
    // Members are destroyed after this body, so VoxNetwork is reset while the engine and its
    // objects still exist.
    ~VoxNetworkTest() override {
        VoxNetwork::Reset();
        fs::remove_all(dir);
    }

    static bool logged(LogLevel level, const std::string& message) {
        return platform::testing::logged(level, message);
    }
    static std::string read_file(const fs::path& path) { return platform::testing::read_file(path); }
    VoxNetwork& add_network(const std::string& name) {
        return engine.create_object(name).add_component<VoxNetwork>();
    }

    // The process id in the name keeps test processes that run at the same time out of each
    // other's folder.
    fs::path dir = fs::temp_directory_path() / ("mr_voxnet_test_" + std::to_string(::getpid()));
    platform::Engine engine{std::make_unique<platform::SimClock>(1.0 / 60.0)};
};

// Builds repeatable text in which lost, repeated or swapped pieces show. With i * 31 alone the
// letters would repeat every 26 bytes. The i / 977 term shifts them once every 977 bytes, so index
// 977 gives 'y' where it would otherwise be 'x'.
std::string patterned(std::size_t size) {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>('a' + (i * 31 + i / 977) % 26);
    return s;
}

// The address and the parameter text are joined byte for byte, so encoding is the caller's duty. A
// second pass would turn %20 into %2520.
TEST_F(VoxNetworkTest, GetRequestAppendsTheParameterTextAsItIs) {
    LocalHttpServer server([](const SeenRequest&, HttpReply& reply) { reply.send(200, "answer"); });
    // already encoded by the caller: nothing here may be encoded a second time
    const std::string params = "?name=a%20b&sum=1+2&path=%2Fx&list=1,2";
    for (const bool debug : {false, true}) {
        Log::instance().clear_history();
        VoxNetwork::printDebug = debug;
        EXPECT_EQ(VoxNetwork::GetRequest(server.url("/api"), params), "answer");
        // Compares with debug itself, so the round with the switch off also proves that the line
        // is missing.
        EXPECT_EQ(logged(LogLevel::warning, "Request to send : GET " + server.url("/api") + params), debug);
    }
    // The address may bring its own query; an empty parameter text adds nothing to it.
    EXPECT_EQ(VoxNetwork::GetRequest(server.url("/api?k=v"), ""), "answer");
    const auto seen = server.seen();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].target, "/api" + params);
    // The loop made the first two requests, so index 2 is the one with its own query.
    EXPECT_EQ(seen[2].target, "/api?k=v");
    EXPECT_EQ(seen[0].header("User-Agent"), "User-Agent=Mozilla/5.0 Firefox/1.0.7");
    EXPECT_EQ(seen[0].header("Content-Type"), "application/x-www-form-urlencoded");
}

// The text starts with '?' unless the address already has a query, in which case it starts with
// '&'. Names and values are form encoded: a space becomes '+', '&' becomes %26 and the two bytes
// C3 A9 become %C3%A9. An empty value keeps its name and equals sign.
TEST_F(VoxNetworkTest, UrlParamTextMakesAParameterTextOfPairs) {
    struct Case {
        std::string url;
        std::vector<VoxNetwork::UrlParam> params;
        std::string text;
    };
    const Case cases[] = {
        {"http://h/p", {}, ""},
        {"http://h/p", {{"a", "1"}}, "?a=1"},
        {"http://h/p?k=v", {{"a", "1"}, {"b", "x y&z"}}, "&a=1&b=x+y%26z"},
        {"http://h/p", {{"city", "\xC3\xA9"}, {"empty", ""}}, "?city=%C3%A9&empty="},
    };
    for (const auto& c : cases) EXPECT_EQ(VoxNetwork::UrlParamText(c.url, c.params), c.text) << c.url;
}

// The leading byte order mark is dropped and bytes that are not valid UTF-8 become U+FFFD. The
// lone FF gives one replacement character, and so does the cut-off sequence E2 82 at the end.
TEST_F(VoxNetworkTest, AnswerIsReadAsUtf8) {
    LocalHttpServer server([](const SeenRequest&, HttpReply& reply) {
        // The literal is split after the byte order mark because c, a and f are hex digits and
        // would otherwise be read as part of the \xBF escape.
        reply.send(200,
                   "\xEF\xBB\xBF"
                   "caf\xC3\xA9 \xFF! \xE2\x82");
    });
    EXPECT_EQ(VoxNetwork::GetRequest(server.url("/"), ""), "caf\xC3\xA9 \xEF\xBF\xBD! \xEF\xBF\xBD");
}

// GetRequest does not throw on a web error. It raises ErrorWebDownload and returns empty text,
// both for an error status and for a refused connection.
TEST_F(VoxNetworkTest, WebErrorsRaiseErrorWebDownloadAndAnswerEmpty) {
    LocalHttpServer server([](const SeenRequest&, HttpReply& reply) { reply.send(404, "missing page"); });
    std::string closed_port;
    {
        // This server lives only inside the braces. Its address stays well formed afterwards, but
        // nothing listens on the port any more.
        LocalHttpServer gone([](const SeenRequest&, HttpReply&) {});
        closed_port = gone.url("/x");
    }
    EXPECT_EQ(VoxNetwork::GetRequest(closed_port, ""), "");  // nobody listening, nobody told
    int raised = 0;
    VoxNetwork::ErrorWebDownload.Add([&] { ++raised; });
    EXPECT_EQ(VoxNetwork::GetRequest(server.url("/missing"), ""), "");
    EXPECT_EQ(VoxNetwork::GetRequest(closed_port, ""), "");
    // The first failure came before the handler was added, so two of the three are counted.
    EXPECT_EQ(raised, 2);
}

TEST_F(VoxNetworkTest, FileGetRequestWritesTheWholeAnswerToTheFile) {
    // Three full chunks and a shorter rest, so the last, partly filled chunk has to be written
    // too.
    const std::string body = patterned(3 * VoxNetwork::DOWNLOAD_CHUNK_BYTES + 12345);
    LocalHttpServer server([&](const SeenRequest&, HttpReply& reply) {
        reply.send_head(200, body.size(), "application/octet-stream");
        // The server sends pieces of 10000 bytes, and substr shortens the last one at the end of
        // the body.
        for (std::size_t at = 0; at < body.size(); at += 10000)
            reply.send_raw(std::string_view(body).substr(at, 10000));
    });
    VoxNetwork::printDebug = true;
    const auto path = (dir / "song.bin").string();
    // The target exists beforehand, so the download has to replace it and not append. The
    // temporary stream closes the file at the end of the statement.
    std::ofstream(path) << "old content that is longer than nothing";
    EXPECT_EQ(VoxNetwork::FileGetRequest(server.url("/files/song.bin"), "?v=2&name=a%20b", path),
              "Downloaded file : " + path);
    EXPECT_EQ(read_file(path), body);
    EXPECT_TRUE(logged(LogLevel::warning,
                       "Request to get files : GET " + server.url("/files/song.bin") + "?v=2&name=a%20b"));
    EXPECT_EQ(server.seen().at(0).target, "/files/song.bin?v=2&name=a%20b");
    EXPECT_EQ(server.seen().at(0).header("User-Agent"), VoxNetwork::USER_AGENT);
}

// Only the target itself may be in the folder: no download file is left beside it.
std::vector<std::string> files_in(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    // A directory iterator promises no order, so the names are sorted before they are compared.
    std::sort(out.begin(), out.end());
    return out;
}

// A stop in mid-transfer is not an error: the call returns empty text instead of throwing. The
// server's handler drives the timing, because it raises the stop flag between two sends.
TEST_F(VoxNetworkTest, StoppedDownloadReadsTheRestAndLeavesTheOldFile) {
    const std::size_t chunk = VoxNetwork::DOWNLOAD_CHUNK_BYTES;
    const std::string body = patterned(4 * chunk);
    LocalHttpServer server([&](const SeenRequest&, HttpReply& reply) {
        reply.send_head(200, body.size(), "application/octet-stream");
        const std::string_view all(body);
        reply.send_raw(all.substr(0, chunk + 1000));  // one chunk on disk
        // Gives the client time to take in the first chunk before the stop arrives.
        std::this_thread::sleep_for(50ms);
        VoxNetwork::StopDownload();  // as another thread of the game would, mid-transfer
        reply.send_raw(all.substr(chunk + 1000, chunk));
        std::this_thread::sleep_for(300ms);  // a client that gave up would be gone by now
        reply.send_raw(all.substr(2 * chunk + 1000));
    });
    const auto path = (dir / "stopped.bin").string();
    std::ofstream(path) << "the good file";
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(VoxNetwork::FileGetRequest(server.url("/big"), "", path), "");
    EXPECT_GE(std::chrono::steady_clock::now() - begin, 300ms);  // the rest was read, only not written
    EXPECT_EQ(read_file(path), "the good file");
    EXPECT_EQ(files_in(dir), (std::vector<std::string>{"stopped.bin"}));  // the partial one is gone
    // The download clears the flag itself; left set, it could stop the next one.
    EXPECT_FALSE(VoxNetwork::stopDownload);
}

// Unlike GetRequest, a failed download throws. In each case the target keeps its old content, or
// stays absent if there was none.
TEST_F(VoxNetworkTest, FailedDownloadsReachTheCallerAndLeaveTheOldFile) {
    const std::string old = "the good file from last time";
    LocalHttpServer server([](const SeenRequest& r, HttpReply& reply) {
        if (r.target == "/cut.bin") {  // promises more than it sends, then hangs up
            reply.send_head(200, 100000, "application/octet-stream");
            reply.send_raw("only the beginning");
            return;
        }
        reply.send(404, "no such file");
    });
    const auto path = (dir / "song.bin").string();
    std::ofstream(path) << old;
    // Written as try and catch because the status and the text of the exception are checked, not
    // just its type.
    try {
        VoxNetwork::FileGetRequest(server.url("/missing.bin"), "", path);
        ADD_FAILURE() << "no exception";
    } catch (const VoxNetwork::WebException& e) {
        EXPECT_EQ(e.status, 404);
        EXPECT_NE(std::string(e.what()).find(server.url("/missing.bin")), std::string::npos) << e.what();
    }
    EXPECT_EQ(read_file(path), old);
    // The status is 200 here, but fewer bytes arrive than the head announced, and that counts as a
    // failure too.
    EXPECT_THROW(VoxNetwork::FileGetRequest(server.url("/cut.bin"), "", path), VoxNetwork::WebException);
    EXPECT_EQ(read_file(path), old);
    EXPECT_EQ(files_in(dir), (std::vector<std::string>{"song.bin"}));

    const auto fresh = (dir / "fresh.bin").string();
    EXPECT_THROW(VoxNetwork::FileGetRequest(server.url("/missing.bin"), "", fresh), VoxNetwork::WebException);
    EXPECT_FALSE(fs::exists(fresh));  // no half-written download is left behind

    const auto no_folder = (dir / "no" / "such" / "folder" / "x.bin").string();
    EXPECT_THROW(VoxNetwork::FileGetRequest(server.url("/x.bin"), "", no_folder), fs::filesystem_error);
    // The three requests are missing.bin, cut.bin and missing.bin again. The call with the missing
    // folder never reached the server.
    EXPECT_EQ(server.seen().size(), 3u);  // the file comes first: no request without a place to put it
}

// The pairs travel as a form body, where "ann lee" becomes ann+lee and "p&w" becomes p%26w. The
// answer is both returned and kept in postRequestResult.
TEST_F(VoxNetworkTest, PostRequestSendsAFormAndStoresTheAnswer) {
    LocalHttpServer server([](const SeenRequest& r, HttpReply& reply) { reply.send(200, "got " + r.body); });
    VoxNetwork::printDebug = true;
    const auto answer = VoxNetwork::PostRequest(server.url("/auth"), {{"login", "ann lee"}, {"pass", "p&w"}});
    EXPECT_EQ(answer, "got login=ann+lee&pass=p%26w");
    EXPECT_EQ(VoxNetwork::postRequestResult, answer);
    EXPECT_TRUE(logged(LogLevel::log, "VoxNetwork: Auth result : " + answer));
    const auto seen = server.seen().at(0);
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.header("Content-Type"), "application/x-www-form-urlencoded");
}

// The server holds its answer back for 150 ms. The routine must give control back to the engine
// meanwhile and leave the answer in postRequestResult, since it has no return value to use.
TEST_F(VoxNetworkTest, PostRequestRoutineWaitsAcrossFramesWithoutBlocking) {
    LocalHttpServer server([](const SeenRequest& r, HttpReply& reply) {
        std::this_thread::sleep_for(150ms);
        reply.send(200, "late " + r.body);
    });
    auto& network = add_network("VoxNetwork");
    engine.step();
    const long frame_before = engine.time().frame_count;
    network.start_routine(VoxNetwork::PostRequestRoutine(server.url("/auth"), {{"id", "7"}}));
    engine.step();
    EXPECT_EQ(VoxNetwork::postRequestResult, "");  // the frame went on while the server waited
    // The answer takes real time, so each check sleeps for a millisecond instead of racing through
    // frames.
    EXPECT_TRUE(engine.run_until([] {
        std::this_thread::sleep_for(1ms);
        return !VoxNetwork::postRequestResult.empty();
    }));
    EXPECT_EQ(VoxNetwork::postRequestResult, "late id=7");
    EXPECT_GT(engine.time().frame_count - frame_before, 2);
}

// Any reachable state counts as connected, so mobile data is treated like a local network.
TEST_F(VoxNetworkTest, IsConnectedFollowsTheDeviceReachability) {
    const std::pair<NetworkReachability, bool> cases[] = {
        {NetworkReachability::not_reachable, false},
        {NetworkReachability::reachable_via_carrier_data_network, true},
        {NetworkReachability::reachable_via_local_area_network, true},
    };
    for (const auto& [reach, connected] : cases) {
        engine.device().set_reachability(reach);
        EXPECT_EQ(VoxNetwork::IsConnected(), connected);
    }
}

// The first component to start claims Instance and outlives scene changes; one that starts later
// removes its own object.
TEST_F(VoxNetworkTest, FirstToStartIsTheInstanceAndStaysAcrossScenes) {
    engine.register_scene("first", [](platform::Engine&) {});
    engine.register_scene("second", [](platform::Engine&) {});
    engine.load_scene("first");
    auto& first = add_network("net1");
    // Set beforehand so that the check below shows that starting the component clears it.
    VoxNetwork::stopDownload = true;
    engine.step();
    EXPECT_EQ(VoxNetwork::Instance.get(), &first);
    EXPECT_FALSE(VoxNetwork::stopDownload);

    add_network("net2");
    // An ordinary object for comparison. Its loss in the next scene proves that the change really
    // removes objects, so net1 survived for a reason.
    engine.create_object("scenery");
    engine.run_frames(2);
    EXPECT_EQ(engine.find("net2"), nullptr);  // the latecomer removed itself
    EXPECT_EQ(VoxNetwork::Instance.get(), &first);

    engine.load_scene("second");
    engine.step();
    EXPECT_EQ(engine.find("scenery"), nullptr);
    EXPECT_EQ(engine.find("net1"), &first.game_object());
    EXPECT_EQ(VoxNetwork::Instance.get(), &first);
}

}  // namespace
