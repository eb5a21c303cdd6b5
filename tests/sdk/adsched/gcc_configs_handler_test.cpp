/*
 * Checks the client that fetches the remote configuration at startup, against a real development
 * server process. A run reads the app configuration for address and options, posts a request,
 * stores the answer in the preferences and queues an analytics event with the provider versions.
 * When the request fails, the client falls back to the stored text or, on a first run or after an
 * update, to the packaged default. The one_call flag ends the work for the process, and
 * new_process() resets it with the other statics while the preferences stay, so most tests make a
 * good first run and then vary the second.
 */
#include "sdk/adsched/gcc_configs_handler.h"

#include <gmock/gmock.h>

#include <chrono>
#include <regex>

#include "gcc_fixture.h"

namespace gcc_test {
namespace {

using platform::LogLevel;
using Versions = std::vector<std::pair<std::string, std::string>>;
// The client appends this path to the configured domain. The tests also use it to find the last
// request and to choose where the server misbehaves.
const std::string kPath = "/api/v1/get-config";

TEST_F(GCCTest, ServerReceivesTheExactBodyAndHeaderAndItsAnswerIsStored) {
    GCCconfigsHandler::GCCConfigs();

    const auto seen = server->last(kPath);
    // ASSERT, because the lines below dereference the request.
    ASSERT_TRUE(seen);
    const std::string uid = engine->prefs().get_string(GCCStaticData::UNIQUE_ID_KEY);
    // The pattern is that of a random UUID of version 4: the third group starts with 4 and the
    // fourth with 8, 9, a or b.
    EXPECT_TRUE(std::regex_match(
        uid, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
        << uid;
    EXPECT_EQ(GCCconfigsHandler::UID, uid);
    EXPECT_EQ(seen->method, "POST");
    // the options go unaltered, each character outside ASCII as one "?"
    EXPECT_EQ(seen->body,
              "{\"mode\": \"test\",\"uid\": \"" + uid +
                  R"(", "configs":[{"provider":"offers"},{"provider":"balancer","note":"??? ?"}]})");
    EXPECT_EQ(seen->header("Content%20Type"), "application/json");
    EXPECT_EQ(seen->count("Content%20Type"), 1);

    // This is the document the fixture serves by default. Comparing whole texts shows that the
    // answer is stored exactly as received, not parsed and written out again.
    const std::string served = document({{"offers", "2"}, {"balancer", "2"}});
    EXPECT_EQ(GCCconfigsHandler::default_storage_configs_load, served);
    EXPECT_EQ(GCCconfigsHandler::postRequestResult, served);
    // Empty after a good request; a failed one puts "error" here.
    EXPECT_EQ(GCCconfigsHandler::balancer_config, "");
    EXPECT_EQ(stored(), served);
    EXPECT_EQ(GCCconfigsHandler::jsonNode["offers"]["version"].as_text(), "2");
    EXPECT_EQ(entries(init_balancer()), (Versions{{"offers", "2"}, {"balancer", "2"}}));
    ASSERT_TRUE(EventManager::custoData);
    EXPECT_EQ(entries(EventManager::custoData), (Versions{{"offers", "2"}, {"balancer", "2"}}));
    EXPECT_TRUE(GCCStaticData::one_call);

    // once per process: a changed server answer is not asked for again
    serve(document({{"offers", "3"}, {"balancer", "3"}}));
    // one_call is set, so this call returns early and version 2 stays stored although the server
    // now offers 3.
    GCCconfigsHandler::GCCConfigs();
    EXPECT_EQ(stored(), served);

    // the next run keeps the client's identity
    new_process();
    // The static UID was reset, so the same id in the body can only come from the preferences.
    GCCconfigsHandler::GCCConfigs();
    EXPECT_THAT(server->last(kPath)->body, ::testing::HasSubstr("\"uid\": \"" + uid + "\""));
    EXPECT_EQ(stored(), document({{"offers", "3"}, {"balancer", "3"}}));
}

TEST_F(GCCTest, ReleaseBuildAsksTheLiveServerInLiveMode) {
    // Set after the fixture's constructor, which resets the build parameters, and before the call
    // that reads them.
    VoxBuildParamsInside::build_type = "release";
    // The main domain points to a port that refuses connections, so a request reaching the server
    // proves that the live domain was used.
    write_app_config(R"({"acs": {"options": [{"provider":"offers"}], "main_acs_domain": ")" + kNowhere +
                     R"(", "live_acs_domain": ")" + server->url() + R"(", "reserve_acs_domain": "r"}})");
    GCCconfigsHandler::GCCConfigs();
    const auto seen = server->last(kPath);
    ASSERT_TRUE(seen);
    EXPECT_THAT(seen->body, ::testing::StartsWith(R"({"mode": "live","uid": )"));
    EXPECT_EQ(GCCconfigsHandler::balancer_config, "");
}

TEST_F(GCCTest, FirstRunWithoutAServerStoresThePackagedDefault) {
    app_config(kNowhere);
    GCCconfigsHandler::GCCConfigs();
    EXPECT_EQ(GCCconfigsHandler::default_storage_configs_load, "error");
    // "error" is the marker for a failed request; the text that is used instead is found in the
    // preferences, not in these fields.
    EXPECT_EQ(GCCconfigsHandler::balancer_config, "error");
    EXPECT_EQ(stored(), packaged_default());
    EXPECT_EQ(entries(init_balancer()), (Versions{{"offers", "1"}, {"balancer", "1"}}));
    // Falling back still completes the step, so the process does not ask again.
    EXPECT_TRUE(GCCStaticData::one_call);
}

TEST_F(GCCTest, BrokenPackagedDefaultEndsAFailedFirstStepBeforeAnythingIsStored) {
    app_config(kNowhere);
    // The test's content folder is searched before the shipped one, so this cut-off text hides the
    // real default.
    platform::testing::write_file(dir / "content" / "raw" / "default_storage_config.json", "{\"offers\": ");
    GCCconfigsHandler::GCCConfigs();
    EXPECT_TRUE(logged(LogLevel::error, "default_storage_config.json is not a JSON object"));
    EXPECT_FALSE(engine->prefs().has_key(GCCconfigsHandler::STORAGE_KEY));
    // The flag has to stay false here, as it is what lets the next call repeat the whole step.
    EXPECT_FALSE(GCCStaticData::one_call);
    EXPECT_FALSE(init_balancer());
    // the next call tries again, request included
    app_config(server->url());
    GCCconfigsHandler::GCCConfigs();
    // The packaged file is still broken at this point. With a good answer from the server it is
    // not needed as a fallback.
    EXPECT_EQ(stored(), document({{"offers", "2"}, {"balancer", "2"}}));
    // the file was read twice in this process; its providers are listed once
    EXPECT_EQ(GCCStaticData::listProvider, (std::vector<std::string>{"offers", "balancer"}));
    EXPECT_EQ(entries(init_balancer()), (Versions{{"offers", "2"}, {"balancer", "2"}}));
}

// A later run whose request fails: the configuration of the earlier run is written back unaltered.
TEST_F(GCCTest, FailedRequestOfALaterRunKeepsTheStoredConfiguration) {
    // This first run fills the preferences with version 2, the state that the failures below must
    // not change.
    GCCconfigsHandler::GCCConfigs();
    const std::string good = stored();
    struct Case {
        const char* fault;  // of the server, or "unreachable"
        const char* warning;
    };
    // "unreachable" is no fault of the server but a change of address; the others are answers the
    // client must reject. The last one exceeds the limit of 2097152 bytes, which is 2 MiB.
    for (const Case& c : {Case{"unreachable", "Couldn't connect"}, Case{"status:500", "HTTP status 500"},
                          Case{"status:404", "HTTP status 404"}, Case{"notjson", "not a JSON object"},
                          Case{"cut", "not a JSON object"}, Case{"huge", "larger than 2097152 bytes"}}) {
        SCOPED_TRACE(c.fault);
        // Besides clearing one_call, this empties the log, so a warning found below belongs to the
        // current case.
        new_process();
        app_config(std::string(c.fault) == "unreachable" ? kNowhere : server->url());
        // "none" removes any fault, since in the unreachable case the server plays no part.
        ASSERT_TRUE(server->fault(kPath, std::string(c.fault) == "unreachable" ? "none" : c.fault));
        GCCconfigsHandler::GCCConfigs();
        EXPECT_EQ(GCCconfigsHandler::default_storage_configs_load, "error");
        EXPECT_EQ(GCCconfigsHandler::balancer_config, "error");
        EXPECT_EQ(stored(), good);
        EXPECT_EQ(GCCconfigsHandler::jsonNode["balancer"]["version"].as_text(), "2");
        // The event is sent after a failure too, with the versions of the stored configuration.
        EXPECT_EQ(entries(init_balancer()), (Versions{{"offers", "2"}, {"balancer", "2"}}));
        bool warned = false;
        for (const auto& r : platform::Log::instance().history())
            warned |= r.level == LogLevel::warning && r.message.find(c.warning) != std::string::npos;
        EXPECT_TRUE(warned);
    }
}

TEST_F(GCCTest, FailedRequestRightAfterAnUpdateStoresThePackagedDefault) {
    GCCconfigsHandler::GCCConfigs();
    new_process();
    // The fixture starts with version "1.0". The difference from the version saved by the first
    // run is what marks this run as an update.
    platform::settings::set("app_version", "1.1");
    ASSERT_TRUE(server->fault(kPath, "status:503"));
    GCCconfigsHandler::GCCConfigs();
    EXPECT_EQ(GCCStaticData::update_version, "true");
    EXPECT_EQ(engine->prefs().get_string(GCCStaticData::VERSION_APP_KEY), "1.1");
    // After an update the packaged default replaces the older server answer, unlike in an ordinary
    // later run.
    EXPECT_EQ(stored(), packaged_default());

    // the run after that is no update any more: a failed request keeps what is stored
    new_process();
    // The server still answers 503, and the saved version is now "1.1". Both runs end with the
    // packaged default stored, so update_version is the check that tells them apart.
    GCCconfigsHandler::GCCConfigs();
    EXPECT_EQ(GCCStaticData::update_version, "false");
    EXPECT_EQ(stored(), packaged_default());
}

TEST_F(GCCTest, VersionsArePairedWithProvidersByPositionNotByName) {
    // The options name offers first and balancer second, while this document has them the other
    // way round. Its first version, 7, therefore goes to offers and its second, 3, to balancer.
    serve(document({{"balancer", "7"}, {"offers", "3"}}));
    GCCconfigsHandler::GCCConfigs();
    EXPECT_EQ(entries(init_balancer()), (Versions{{"offers", "7"}, {"balancer", "3"}}));
    // a provider without a block of its own gets no version
    new_process();
    serve(document({{"offers", "4"}}));
    GCCconfigsHandler::GCCConfigs();
    // There is one version for two providers. The second provider is still listed, with an empty
    // string.
    EXPECT_EQ(entries(init_balancer()), (Versions{{"offers", "4"}, {"balancer", ""}}));
}

TEST_F(GCCTest, AppConfigWithoutItsMembersLogsEachAndFallsBack) {
    write_app_config(R"({"acs": {}})");
    GCCconfigsHandler::GCCConfigs();
    EXPECT_TRUE(logged(LogLevel::error, "Провайдеры не найдены"));
    EXPECT_TRUE(logged(LogLevel::error, "reserve_acs_domain не найден"));
    EXPECT_TRUE(logged(LogLevel::error, "main_acs_domain не найден"));
    // Missing members are replaced by the text "error", which then serves as the address, so the
    // request fails and the packaged default is stored.
    EXPECT_EQ(GCCStaticData::main_acs_domain, "error");
    EXPECT_EQ(GCCStaticData::options_acs, "error");
    EXPECT_EQ(GCCconfigsHandler::default_storage_configs_load, "error");
    EXPECT_EQ(stored(), packaged_default());
    // Checked separately because entries() also returns an empty list when there is no event. Here
    // the event exists, without any providers.
    EXPECT_TRUE(init_balancer());
    EXPECT_TRUE(entries(init_balancer()).empty());
    EXPECT_TRUE(GCCStaticData::one_call);
}

// Without "main_acs_domain" the request goes to "error/api/v1/get-config", which fails: a later
// run keeps what an earlier one stored.
TEST_F(GCCTest, WithoutMainAcsDomainALaterRunKeepsTheStoredConfiguration) {
    GCCconfigsHandler::GCCConfigs();
    const std::string good = stored();
    new_process();
    write_app_config(R"({"acs": {"options": )" + kOptions + R"(, "reserve_acs_domain": "r"}})");
    GCCconfigsHandler::GCCConfigs();
    EXPECT_TRUE(logged(LogLevel::error, "main_acs_domain не найден"));
    // The options are present this time, so the missing domain alone has to be reported.
    EXPECT_FALSE(logged(LogLevel::error, "Провайдеры не найдены"));
    EXPECT_EQ(GCCStaticData::main_acs_domain, "error");
    EXPECT_EQ(GCCconfigsHandler::default_storage_configs_load, "error");
    EXPECT_EQ(stored(), good);
    EXPECT_EQ(entries(init_balancer()), (Versions{{"offers", "2"}, {"balancer", "2"}}));
    EXPECT_TRUE(GCCStaticData::one_call);
}

TEST_F(GCCTest, UnreadableAppConfigEndsTheStepBeforeAnythingIsStoredAndTheNextCallRetries) {
    GCCconfigsHandler::GCCConfigs();
    const std::string good = stored();
    new_process();
    serve(document({{"offers", "5"}, {"balancer", "5"}}));
    // Text that is not JSON, JSON that is not an object, and an empty file. There is no
    // new_process() between the rounds: one_call stays false, so the next call in the same process
    // starts over.
    for (const char* broken : {"this is not JSON", "[1, 2]", ""}) {
        SCOPED_TRACE(broken);
        write_app_config(broken);
        GCCconfigsHandler::GCCConfigs();
        EXPECT_FALSE(GCCStaticData::one_call);
        EXPECT_EQ(stored(), good);
        // No event is queued either, as the step ends before that point.
        EXPECT_FALSE(init_balancer());
        bool error = false;
        for (const auto& r : platform::Log::instance().history())
            error |= r.level == LogLevel::error && r.message.find("app_config.json") != std::string::npos;
        EXPECT_TRUE(error);
    }
    app_config(server->url());
    GCCconfigsHandler::GCCConfigs();
    EXPECT_TRUE(GCCStaticData::one_call);
    EXPECT_EQ(stored(), document({{"offers", "5"}, {"balancer", "5"}}));
    // The repeated calls in this process must not add the providers a second time.
    EXPECT_EQ(GCCStaticData::listProvider, (std::vector<std::string>{"offers", "balancer"}));
}

TEST_F(GCCTest, TypedGettersReadTheProvidersConfig) {
    // Both providers get the same config object here, but with different versions.
    serve(document({{"offers", "1"}, {"balancer", "2"}},
                   R"({"lives":3,"speed":1.5,"hard":true,"name":"x","list":[1,2],"obj":{"a":1}})"));
    GCCconfigsHandler::GCCConfigs();
    // Drops the lines of the request, so the loop below judges just the getters.
    platform::Log::instance().clear_history();
    // This getter returns the value as JSON text, so a string keeps its quotes and an object comes
    // back in compact form.
    EXPECT_EQ(GCCconfigsHandler::GetParamToString("balancer", "name"), "\"x\"");
    EXPECT_EQ(GCCconfigsHandler::GetParamToString("balancer", "obj"), R"({"a":1})");
    EXPECT_EQ(GCCconfigsHandler::GetParamToInt("balancer", "lives"), 3);
    EXPECT_FLOAT_EQ(GCCconfigsHandler::GetParamFloat("balancer", "speed"), 1.5f);
    EXPECT_TRUE(GCCconfigsHandler::GetParamBool("balancer", "hard"));
    EXPECT_EQ(GCCconfigsHandler::GetParamObject("balancer", "obj")["a"].as_int(), 1);
    EXPECT_EQ(GCCconfigsHandler::GetParamJSONArray("balancer", "list").count(), 2u);
    for (const auto& r : platform::Log::instance().history())
        EXPECT_NE(r.level, LogLevel::error) << r.message;

    // A missing parameter yields "error" as text, 0, false, an empty node or an array, depending
    // on the getter, and logs an error. Callers cannot tell a missing number from a stored 0 by
    // the result alone.
    EXPECT_EQ(GCCconfigsHandler::GetParamToString("balancer", "nope"), "error");
    EXPECT_TRUE(logged(LogLevel::error, "Ненайдет \"nope\" параметр"));
    // An unknown provider ends the same way as an unknown parameter.
    EXPECT_EQ(GCCconfigsHandler::GetParamToInt("missing", "lives"), 0);
    EXPECT_TRUE(logged(LogLevel::error, "Не Найден \"lives\" параметр"));
    EXPECT_EQ(GCCconfigsHandler::GetParamFloat("balancer", "nope1"), 0.0f);
    EXPECT_FALSE(GCCconfigsHandler::GetParamBool("balancer", "nope2"));
    EXPECT_EQ(GCCconfigsHandler::GetParamObject("balancer", "nope3").as_text(), "");
    EXPECT_TRUE(GCCconfigsHandler::GetParamJSONArray("balancer", "nope4").is_array());
    // The names differ from getter to getter, so each message can be traced to the call that
    // logged it.
    for (const char* p : {"nope1", "nope2", "nope3", "nope4"})
        EXPECT_TRUE(logged(LogLevel::error, std::string("Не Найден \"") + p + "\" параметр")) << p;
}

// The one test that takes the whole 10 seconds of real time.
TEST_F(GCCTest, SilentServerIsCutAtTenSecondsAndTheStoredConfigurationStays) {
    GCCconfigsHandler::GCCConfigs();
    const std::string good = stored();
    new_process();
    ASSERT_TRUE(server->fault(kPath, "hang"));
    // Measured with the real clock, because the engine's simulated one does not follow the time
    // spent waiting for the network.
    const auto begin = std::chrono::steady_clock::now();
    GCCconfigsHandler::GCCConfigs();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - begin;
    // The limits leave a little room below ten seconds for timer precision and two seconds above
    // for a slow machine.
    EXPECT_GE(took.count(), 9.9);
    EXPECT_LT(took.count(), 12.0);
    EXPECT_TRUE(logged(LogLevel::log, "timeOut превышен"));
    EXPECT_EQ(GCCconfigsHandler::default_storage_configs_load, "error");
    EXPECT_EQ(stored(), good);
    // A timeout completes the step like other failed requests, so a silent server delays a process
    // once.
    EXPECT_TRUE(GCCStaticData::one_call);
}

// The body is built from the arguments alone, so this test needs neither the fixture's engine nor
// its server.
TEST(GCCRequestBody, IsAsciiWithOneQuestionMarkPerCharacterOutsideIt) {
    struct Case {
        const char* options;
        const char* sent;
    };
    // Whole characters count once whatever their length: "é" is two bytes in UTF-8 and the note
    // four, and both become one "?". Bytes that form no character count singly, so \xff\xfe gives
    // two, as does \xe2\x82, the first two bytes of a three-byte character cut off at the end.
    for (const Case& c : {Case{"[]", "[]"}, Case{"[\"é\"]", "[\"?\"]"}, Case{"[\"🎵x\"]", "[\"?x\"]"},
                          Case{"[\"\xff\xfe\"]", "[\"??\"]"}, Case{"[\"\xe2\x82", "[\"??"}}) {
        SCOPED_TRACE(c.options);
        EXPECT_EQ(GCCconfigsHandler::RequestBody("test", "id", c.options),
                  std::string("{\"mode\": \"test\",\"uid\": \"id\", \"configs\":") + c.sent + "}");
    }
}

}  // namespace
}  // namespace gcc_test
