# The two everyday commands: `make run` and `make test`. See README.md.
BUILD ?= build
JOBS ?= $(shell nproc)
# Extra arguments for configuring a fresh tree, e.g. CMAKE_ARGS=-DCMAKE_COMPILE_WARNING_AS_ERROR=ON
CMAKE_ARGS ?=
CONFIGURE = cmake -S . -B $(BUILD) -G Ninja $(CMAKE_ARGS)
CLANG_BUILD ?= build-clang
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
ARM64_BUILD ?= build-arm64

.PHONY: all deps build run test test-clang test-arm64 bench fuzz clean

all: build

deps:
	@scripts/install-deps

$(BUILD)/build.ninja: | deps
	$(CONFIGURE)

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

run: build
	scripts/run-demo $(BUILD)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The tests built with clang++ in their own tree (no benchmarks), as CI runs them.
test-clang: deps
	CC=clang CXX=clang++ cmake -S . -B $(CLANG_BUILD) -G Ninja -DZORVEL_BENCH=OFF \
		-DCMAKE_COMPILE_WARNING_AS_ERROR=ON $(CMAKE_ARGS)
	cmake --build $(CLANG_BUILD) -j $(JOBS)
	ctest --test-dir $(CLANG_BUILD) --output-on-failure -j $(JOBS)

# The whole tree cross-built for arm64 Linux (Debian's multiarch arm64 Qt and FFmpeg, the native
# Qt's code generators) and its tests run under qemu-user; nginx, ffmpeg and pulseaudio stay
# native. No benchmarks. See README.md, "arm64 and Android".
test-arm64:
	scripts/install-deps arm64
	cmake -S . -B $(ARM64_BUILD) -G Ninja -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/aarch64-linux-gnu.cmake \
		-DZORVEL_BENCH=OFF -DCMAKE_COMPILE_WARNING_AS_ERROR=ON $(CMAKE_ARGS)
	cmake --build $(ARM64_BUILD) -j $(JOBS)
	ctest --test-dir $(ARM64_BUILD) --output-on-failure -j $(JOBS)

# The AMF benchmark also builds librtmp's AMF code from Debian's source when that can be had.
bench: deps
	scripts/fetch-librtmp-source $(BUILD)/librtmp-source || echo "librtmp source not fetched: bench_amf runs without its built peer"
	$(CONFIGURE) -DZORVEL_LIBRTMP_SOURCE=$(CURDIR)/$(BUILD)/librtmp-source/rtmpdump
	cmake --build $(BUILD) -j $(JOBS)
	scripts/run-benchmarks $(BUILD)

fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DZORVEL_FUZZ=ON -DZORVEL_TESTS=OFF -DZORVEL_BENCH=OFF \
		-DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fsanitize=fuzzer-no-link"
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	scripts/run-fuzzers $(FUZZ_BUILD) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) $(CLANG_BUILD) $(FUZZ_BUILD) $(ARM64_BUILD)
