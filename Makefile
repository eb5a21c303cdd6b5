# Mosaic Realm — one entry point for set-up, build, tests and play.
BUILD      ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
JOBS       ?= $(shell nproc)
GENERATOR  := -G Ninja

.PHONY: deps build build-game build-asan build-fuzz fuzz fuzz-regress test test-fast test-asan test-tsan play play-headless server bench content pictures promo format clean

# Installs the Debian packages of deps.txt that are missing (one package-list update, then install).
deps:
	@missing=$$(for p in $$(grep -v '^\s*#' deps.txt); do dpkg -s $$p >/dev/null 2>&1 || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "installing:" $$missing; \
	  SUDO=$$( [ "$$(id -u)" = 0 ] || echo sudo ); \
	  $$SUDO apt-get update -q && DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -q --no-install-recommends $$missing; \
	else echo "all packages of deps.txt are installed"; fi

# Optimized as shipped, with line tables for backtraces: full debug info would make the build a
# third slower and its folder four times larger.
$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"

# Line tables are all the sanitizers' reports need, and lighter to compile than full debug info.
$(ASAN_BUILD)/build.ninja:
	cmake -S . -B $(ASAN_BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DMR_SANITIZE=ON -DMR_BENCH=OFF \
	  -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1

$(TSAN_BUILD)/build.ninja:
	cmake -S . -B $(TSAN_BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMR_TSAN=ON -DMR_BENCH=OFF

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)
	@ln -sf $(BUILD)/compile_commands.json compile_commands.json

# The test binaries are run once as they are built, to list their tests: with the leak check's
# suppressions, as when they run their tests.
build-asan: deps $(ASAN_BUILD)/build.ninja
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp cmake --build $(ASAN_BUILD) -j $(JOBS)

# The libFuzzer targets (fuzz/), with clang and AddressSanitizer + UBSan: only the targets and the
# libraries they link are built.
$(FUZZ_BUILD)/build.ninja:
	CC=clang-14 CXX=clang++-14 cmake -S . -B $(FUZZ_BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DMR_FUZZ=ON -DMR_BENCH=OFF -DMR_WERROR=OFF

build-fuzz: deps $(FUZZ_BUILD)/build.ninja
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz-targets

# Every fuzz target for FUZZ_SECONDS each (FUZZ_TARGETS="note_track vox_json" for some): new inputs
# go to $(FUZZ_BUILD)/fuzz/corpus/NAME/, a crash to $(FUZZ_BUILD)/fuzz/NAME-crash-*; executions and
# coverage per target at the end.
fuzz: build-fuzz
	fuzz/run.sh $(FUZZ_BUILD) fuzz $(FUZZ_SECONDS) $(FUZZ_TARGETS)

# Every fuzz target over its corpus once: the crashes found before stay mended.
fuzz-regress: build-fuzz
	fuzz/run.sh $(FUZZ_BUILD) regress

# Every test through CTest, then the same tests under AddressSanitizer and UBSan (each fuzz
# target's corpus among them, run once), then the concurrency tests under ThreadSanitizer.
test: build build-asan
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS)
	$(MAKE) test-tsan

# Only the test binaries that hold code used from several threads (the analytics bridge, the log
# console fed by other threads, the audio thread, the decoding worker and the video's worker), and
# only their concurrency tests (named Concurrent*), so the run stays short.
test-tsan: deps $(TSAN_BUILD)/build.ninja
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target analytics_tests foundation_tests audio_tests video_tests
	TSAN_OPTIONS="halt_on_error=1 $(TSAN_OPTIONS)" ./$(TSAN_BUILD)/sdk/analytics_tests --gtest_filter='Concurrent*'
	TSAN_OPTIONS="halt_on_error=1 $(TSAN_OPTIONS)" ./$(TSAN_BUILD)/sdk/foundation_tests --gtest_filter='Concurrent*'
	TSAN_OPTIONS="halt_on_error=1 $(TSAN_OPTIONS)" ./$(TSAN_BUILD)/platform/audio_tests --gtest_filter='Concurrent*'
	TSAN_OPTIONS="halt_on_error=1 $(TSAN_OPTIONS)" ./$(TSAN_BUILD)/platform/video_tests --gtest_filter='Concurrent*'

# The monkey plays the shipped levels for SOAK_SECONDS of game time (default 2 hours) under
# AddressSanitizer, with the host's Java services, and prints its figures every 10 minutes of game
# time; it fails on a crash, a leak or the resident memory growing after the first level by more
# than SOAK_GROWTH percent. The sanitizer's quarantine of freed memory (256 MB by default, filled
# over the first half hour) is held to SOAK_QUARANTINE_MB, so that it does not count as growth.
# SOAK_ARGS=--trace-memory prints each reading with the mappings whose resident memory changed
# since the one before and the heap's own figures.
SOAK_SECONDS ?= 7200
SOAK_SEED    ?= 1
SOAK_GROWTH  ?= 5
SOAK_QUARANTINE_MB ?= 16
SOAK_ARGS ?=
.PHONY: soak
soak: deps $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD) -j $(JOBS) --target mosaic-realm
	rm -rf $(ASAN_BUILD)/soak_data  # fresh preferences: the same seed plays the same game
	MR_DATA_DIR=$(CURDIR)/$(ASAN_BUILD)/soak_data LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
	  ASAN_OPTIONS=quarantine_size_mb=$(SOAK_QUARANTINE_MB) \
	  ./$(ASAN_BUILD)/app/mosaic-realm --headless --native-host jvm --monkey $(SOAK_SECONDS) --seed $(SOAK_SEED) \
	  --max-growth $(SOAK_GROWTH) $(SOAK_ARGS)

test-fast: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The game in its window, on the menu (ARGS="--level Japan", "--autoplay", "--fullscreen", ...).
play: build-game
	./$(BUILD)/app/mosaic-realm $(ARGS)

# One level played without a window by the autoplay bot: a progress line once a second of game
# time and the run's summary at the end (LEVEL=Japan for another level).
LEVEL ?= Spring
play-headless: build-game
	./$(BUILD)/app/mosaic-realm --headless --level $(LEVEL) --autoplay $(ARGS)

# The development server of the remote configuration, the connection check, the world clock and
# the share files, on http://127.0.0.1:8787 (ARGS="--fault /api/v1/get-config=status:500", "--port 0", ...).
server: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target mosaic-server
	./$(BUILD)/tools/mosaic-server $(ARGS)

# Only the program (with the host's Java classes), not the tests and benchmarks: half the build.
build-game: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target mosaic-realm

# Makes the shipped levels' note tracks, ground maps, songs and previews into content/
# (ARGS="--level Spring" for one level, "--no-audio" to skip rendering).
content: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target mosaic-content
	./$(BUILD)/tools/mosaic-content $(ARGS)

# Draws the game's pictures (cards, buttons, icons, switches, water) into content/pictures/
# (ARGS="--only card_0" for one picture).
pictures: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target mosaic-pictures
	./$(BUILD)/tools/mosaic-pictures $(ARGS)

# The promotional banner videos and their links into content/promo/.
promo: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target mosaic-promo
	./$(BUILD)/tools/mosaic-promo $(ARGS)

bench: build
	@for b in $(BUILD)/bench/*_bench; do echo "== $$b"; $$b $(BENCH_ARGS); done

format:
	find platform app tests bench -name '*.h' -o -name '*.cpp' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD)
