#include "platform/audio/clip_decoder.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include "audio_test_util.h"
#include "platform/audio/audio_player.h"
#include "platform/audio/null_audio_device.h"
#include "platform/audio/sdl_audio_device.h"
#include "platform/base/log.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

class ClipDecoderTest : public ::testing::Test {
protected:
    void SetUp() override { Log::instance().set_echo_to_stderr(false); }
    void TearDown() override { gate.open(); }  // never leave the worker held while the decoder joins it

    std::string write(const std::string& name, int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16,
                      int channels = 2, int frames = 22050) {
        const std::string path = dir.file(name);
        EXPECT_TRUE(test::write_sound_file(path, format, channels, 44100, frames,
                                           [](int i, int c) { return test::chord(i, c, 44100); }));
        return path;
    }
    static std::shared_ptr<const AudioClip> open(const std::string& path) {
        auto opened = AudioClip::open(path);
        EXPECT_TRUE(opened) << opened.error;
        return opened.clip;
    }
    // What a decode on the main thread gives, from a clip of its own.
    static std::vector<std::int16_t> reference(const std::string& path) {
        return open(path)->acquire()->s16();
    }
    // Cuts an opened file in half: it then decodes half and silence, with an error.
    static void cut_in_half(const std::string& path) {
        std::vector<char> bytes;
        {
            std::ifstream in(path, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size() / 2));
    }
    // Waits for the worker itself (wait() would decode a request not started yet on this thread).
    static void await_worker(const ClipPrefetch& prefetch) {
        while (!prefetch.ready()) std::this_thread::sleep_for(1ms);
    }
    static std::vector<std::string> errors() {
        std::vector<std::string> lines;
        for (const auto& r : Log::instance().history())
            if (r.level == LogLevel::error) lines.push_back(r.message);
        return lines;
    }

    test::TempDir dir{::testing::UnitTest::GetInstance()->current_test_info()->name()};
    test::DecodeGate gate;  // before the decoder: its worker may be inside the gate until the decoder is gone
    ClipDecoder decoder{ClipDecoder::Mode::background, gate.hook()};
};

TEST_F(ClipDecoderTest, TheWorkerDecodesWhatTheMainThreadWould) {
    struct Case {
        const char* file;
        int format;
        int channels;
        int frames;
    };
    const Case cases[] = {
        {"tone.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 4410},
        {"tone.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 2, 30000},
        {"song.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 44100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const auto path = write(c.file, c.format, c.channels, c.frames);
        const auto clip = open(path);
        auto prefetch = clip->prefetch(decoder);
        ASSERT_TRUE(prefetch.holds());
        EXPECT_EQ(clip->prefetch(decoder).samples(), prefetch.samples());  // asked twice: one decode
        await_worker(prefetch);
        ASSERT_TRUE(prefetch.ready());
        EXPECT_TRUE(clip->resident());  // held by the prefetch alone
        ASSERT_NE(prefetch.samples(), nullptr);
        EXPECT_EQ(prefetch.samples()->frames(), c.frames);
        EXPECT_EQ(prefetch.samples()->s16(), reference(path));

        auto taken = clip->acquire();
        EXPECT_EQ(taken, prefetch.samples());  // the player gets the prefetched samples, not a new decode
        prefetch.reset();
        EXPECT_TRUE(clip->resident());
        // prefetching samples already in memory holds them on its own, without a decode
        auto again = clip->prefetch(decoder);
        EXPECT_TRUE(again.ready());
        EXPECT_EQ(again.samples(), taken);
        taken.reset();
        EXPECT_TRUE(clip->resident());
        again.reset();
        EXPECT_FALSE(clip->resident());  // freed once the last holder let go
    }
    EXPECT_EQ(gate.decoded().size(), 3u);  // one decode per file on the worker

    // clips made in memory, and every clip under a synchronous decoder, need no prefetch
    const auto made = test::constant_clip(8000, 1, 0.1, 0.5f);
    EXPECT_FALSE(made->prefetch(decoder).holds());
    ClipDecoder synchronous(ClipDecoder::Mode::synchronous);
    const auto clip = open(write("later.wav"));
    const auto none = clip->prefetch(synchronous);
    EXPECT_FALSE(none.holds());
    EXPECT_TRUE(none.ready());
    EXPECT_FALSE(clip->resident());  // decoded by the first player, as without a decoder
}

TEST_F(ClipDecoderTest, AcquireDuringADecodeWaitsForItAndTakesOverOneNotStarted) {
    const auto first_path = write("first.wav");
    const auto second_path = write("second.wav");
    const auto first = open(first_path);
    const auto second = open(second_path);
    gate.hold(first_path);
    auto first_prefetch = first->prefetch(decoder);
    gate.wait_started();
    auto second_prefetch = second->prefetch(decoder);  // queued behind the held decode
    EXPECT_FALSE(first_prefetch.ready());
    EXPECT_FALSE(second_prefetch.ready());

    // not started: acquire decodes it here at once rather than wait behind the other one
    const auto second_samples = second->acquire();
    EXPECT_TRUE(second_prefetch.ready());
    EXPECT_EQ(second_prefetch.samples(), second_samples);
    EXPECT_EQ(second_samples->s16(), reference(second_path));

    // under way: acquire waits for the worker's result
    std::atomic<bool> let_go{false};
    std::thread opener([&] {
        std::this_thread::sleep_for(50ms);
        let_go = true;
        gate.open();
    });
    const auto first_samples = first->acquire();
    EXPECT_TRUE(let_go);  // returned only after the worker went on
    opener.join();
    EXPECT_EQ(first_samples, first_prefetch.samples());
    EXPECT_EQ(first_samples->s16(), reference(first_path));

    // the worker made only the decode it had started; the one taken over is skipped
    auto last = open(write("last.wav"))->prefetch(decoder);
    await_worker(last);
    const auto decoded = gate.decoded();
    EXPECT_EQ(std::count(decoded.begin(), decoded.end(), second_path), 0);
    EXPECT_EQ(std::count(decoded.begin(), decoded.end(), first_path), 1);
}

TEST_F(ClipDecoderTest, LettingGoDuringADecodeOrStoppingTheDecoderIsSafe) {
    const auto running_path = write("running.wav");
    const auto queued_path = write("queued.wav");
    const auto running = open(running_path);
    const auto queued = open(queued_path);
    gate.hold(running_path);
    auto running_prefetch = running->prefetch(decoder);
    gate.wait_started();
    auto queued_prefetch = queued->prefetch(decoder);
    running_prefetch.reset();  // its decode goes on; the result is dropped
    queued_prefetch.reset();   // never started: skipped
    gate.open();
    auto after = open(write("after.wav"))->prefetch(decoder);
    await_worker(after);  // requests are taken in order: the two before are behind the worker
    EXPECT_FALSE(running->resident());
    EXPECT_FALSE(queued->resident());
    const auto decoded = gate.decoded();
    EXPECT_EQ(std::count(decoded.begin(), decoded.end(), queued_path), 0);
    EXPECT_EQ(running->acquire()->s16(), reference(running_path));  // decoded again on demand

    // a decoder stopped with requests queued leaves them to acquire()
    std::shared_ptr<const AudioClip> left;
    ClipPrefetch left_prefetch;
    test::DecodeGate local;
    std::thread opener;
    {
        const auto blocker_path = write("blocker.wav");
        ClipDecoder stopping(ClipDecoder::Mode::background, local.hook());
        local.hold(blocker_path);
        auto blocker = open(blocker_path)->prefetch(stopping);
        local.wait_started();
        left = open(queued_path);
        left_prefetch = left->prefetch(stopping);
        // let go while the decoder's destructor waits for its worker
        opener = std::thread([&local] {
            std::this_thread::sleep_for(50ms);
            local.open();
        });
    }
    opener.join();
    EXPECT_TRUE(left_prefetch.ready());  // nobody waits forever for a worker that is gone
    EXPECT_EQ(left->acquire()->s16(), reference(queued_path));
    EXPECT_EQ(left_prefetch.samples()->s16(), reference(queued_path));
}

TEST_F(ClipDecoderTest, ABrokenFileReportsItsErrorOnce) {
    const auto path = write("broken.wav");
    struct Case {
        const char* what;
        std::function<void(const std::shared_ptr<const AudioClip>&)> use;
    };
    const Case cases[] = {
        {"awaited, then played",
         [&](const auto& clip) {
             auto a = clip->prefetch(decoder);
             auto b = clip->prefetch(decoder);
             a.wait();
             EXPECT_TRUE(a.ready());
             EXPECT_TRUE(b.ready());
             clip->acquire();
             decoder.update();
         }},
        {"played while decoding",
         [&](const auto& clip) {
             gate.hold(path);
             auto a = clip->prefetch(decoder);
             gate.wait_started();
             std::thread opener([&] {
                 std::this_thread::sleep_for(20ms);
                 gate.open();
             });
             clip->acquire();
             opener.join();
             decoder.update();
             EXPECT_TRUE(a.ready());
         }},
        {"dropped while decoding",
         [&](const auto& clip) {
             gate.hold(path);
             auto a = clip->prefetch(decoder);
             gate.wait_started();
             a.reset();
             gate.open();
             auto after = open(write("after.wav"))->prefetch(decoder);
             await_worker(after);            // the worker takes requests in order: the broken one is done too
             EXPECT_TRUE(errors().empty());  // not from the worker thread
             decoder.update();
             decoder.update();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write("broken.wav");
        const auto clip = open(path);
        cut_in_half(path);
        Log::instance().clear_history();
        c.use(clip);
        const auto lines = errors();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(path), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("truncated"), std::string::npos) << lines[0];
    }
}

// Players on SDL's audio thread play samples the worker decoded, while the main thread prefetches,
// takes, drops and takes again. Every player must get exactly the main thread's decode.
TEST(ConcurrentClipDecoding, PlayersGetTheWorkersSamplesWhileTheAudioThreadMixes) {
    Log::instance().set_echo_to_stderr(false);
    test::TempDir dir("concurrent");
    constexpr int clips = 6;
    std::vector<std::string> paths;
    std::vector<std::vector<std::int16_t>> expected;
    for (int i = 0; i < clips; ++i) {
        paths.push_back(dir.file("clip" + std::to_string(i) + ".wav"));
        ASSERT_TRUE(test::write_sound_file(paths.back(), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100,
                                           8820 + i * 441,
                                           [i](int f, int c) { return test::chord(f + i * 100, c, 44100); }));
        expected.push_back(AudioClip::open(paths.back()).clip->acquire()->s16());
    }

    SdlAudioDevice::Options options;
    options.driver = "dummy";
    auto sdl = SdlAudioDevice::open(options);
    std::unique_ptr<AudioDevice> device = std::move(sdl.device);
    if (!device) device = std::make_unique<NullAudioDevice>();  // then the main thread mixes
    ClipDecoder decoder;
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<std::shared_ptr<const AudioClip>> opened;
        std::vector<ClipPrefetch> prefetches;
        for (const auto& path : paths) {
            opened.push_back(AudioClip::open(path).clip);
            prefetches.push_back(opened.back()->prefetch(decoder));
        }
        // some let go at once, some taken while the worker is still at them
        for (int i = round % 2; i < clips; i += 2) prefetches[static_cast<std::size_t>(i)].reset();
        std::vector<std::unique_ptr<AudioPlayer>> players;
        for (int i = 0; i < clips; ++i) {
            players.push_back(std::make_unique<AudioPlayer>(device->mixer()));
            players.back()->set_clip(opened[static_cast<std::size_t>(i)]);
            players.back()->play();
            device->advance(0.005);
        }
        for (int i = 0; i < clips; ++i)
            EXPECT_EQ(players[static_cast<std::size_t>(i)]->buffer()->s16(),
                      expected[static_cast<std::size_t>(i)])
                << "clip " << i;
        std::this_thread::sleep_for(10ms);
        players.clear();  // the mixer lets go of them while it may be reading them
        device->advance(0.005);
        decoder.update();
    }
}

}  // namespace
}  // namespace platform
