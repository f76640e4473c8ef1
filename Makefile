# The two commands of the README, and the pieces they are made of.
#   make demo   every finished effect on the bundled sample image
#   make test   every test of both builds
#   make bench  the benchmarks (not part of the tests)
#   make fuzz   the fuzz targets for a minute (part of make test)
#   make windows / windows64   the 32-bit product DLLs / the 64-bit test DLLs
#   make install  tessary, the effect libraries and the GIMP plug-in (as root)
#   make release   the Windows zip, the Linux tarball, the Debian package and
#                  the web zip in build/release/
#   make web   the web page and its wasm modules in build/web/
JOBS ?= $(shell nproc)
CMAKE_NATIVE = cmake -S . -B build/native -DCMAKE_BUILD_TYPE=Release
CMAKE_SANITIZED = cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSARY_SANITIZE=ON \
	-DTESSARY_OUTPUT_DIR=$(CURDIR)/build/asan/out
CMAKE_WINDOWS = cmake -S . -B build/win32 -DCMAKE_BUILD_TYPE=Release \
	-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
CMAKE_WINDOWS64 = cmake -S . -B build/win64 -DCMAKE_BUILD_TYPE=Release \
	-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake

.PHONY: demo test bench native sanitized windows windows64 fuzz install release web web-test web-node

demo:
	scripts/install-deps.sh demo
	$(CMAKE_NATIVE) -DTESSARY_TESTS=OFF
	cmake --build build/native -j $(JOBS)
	scripts/demo.sh

# The 32-bit wine tests run only where 32-bit programs can execute; the line
# saying whether they do is printed before the end-to-end tests and again last.
test:
	scripts/install-deps.sh test
	$(MAKE) native sanitized windows windows64
	cd build/asan && ctest --output-on-failure -j $(JOBS) -LE wine
	@scripts/runs-32bit.sh || true
	cd build/native && ctest --output-on-failure -j $(JOBS) -L e2e
	$(MAKE) web-test
	$(MAKE) fuzz
	@scripts/runs-32bit.sh || true

bench:
	scripts/install-deps.sh bench
	$(CMAKE_NATIVE)
	cmake --build build/native -j $(JOBS)
	$(MAKE) web web-node
	scripts/bench.sh

install:
	scripts/install-deps.sh install
	$(CMAKE_NATIVE) -DTESSARY_TESTS=OFF
	cmake --build build/native -j $(JOBS)
	cmake --install build/native

release:
	scripts/install-deps.sh release
	JOBS=$(JOBS) scripts/release.sh

native:
	$(CMAKE_NATIVE) -DTESSARY_TESTS=ON
	cmake --build build/native -j $(JOBS)

sanitized:
	$(CMAKE_SANITIZED)
	cmake --build build/asan -j $(JOBS)

windows:
	$(CMAKE_WINDOWS)
	cmake --build build/win32 -j $(JOBS)

# The 64-bit Windows build, for the tests only (never shipped).
windows64:
	$(CMAKE_WINDOWS64)
	cmake --build build/win64 -j $(JOBS)

# Debian's emscripten finds its JavaScript helpers only through NODE_PATH.
# Two builds of the modules, SIMD and plain, side by side in build/web/effects/.
WEB_CMAKE = NODE_PATH=/usr/share/nodejs emcmake cmake -S . -DCMAKE_BUILD_TYPE=Release \
	-DTESSARY_OUTPUT_DIR=$(CURDIR)/build/web
web:
	scripts/install-deps.sh web
	$(WEB_CMAKE) -B build/web-build -DTESSARY_WEB_SIMD=ON
	NODE_PATH=/usr/share/nodejs cmake --build build/web-build -j $(JOBS)
	$(WEB_CMAKE) -B build/web-plain -DTESSARY_WEB_SIMD=OFF
	NODE_PATH=/usr/share/nodejs cmake --build build/web-plain -j $(JOBS)

# The page in headless Chromium against the native tessary of make native:
# every effect at its defaults on an RGB and a grey picture, and through the
# plain build of the modules on the RGB one.
web-test: web web-node
	node tests/web/effects_match.mjs $(CURDIR)/build/web $(CURDIR)/build/bin/tessary $(CURDIR)/build/web-test
	node tests/web/page_behaviour.mjs $(CURDIR)/build/web $(CURDIR)/build/bin/tessary $(CURDIR)/build/web-test/page
	node tests/web/wasm_flavours.mjs $(CURDIR)/build/web $(CURDIR)/build/bin/tessary $(CURDIR)/build/web-test/flavours
	node tests/web/settings_roundtrip.mjs $(CURDIR)/build/web $(CURDIR)/build/bin/tessary $(CURDIR)/build/web-test/settings
	node tests/web/worker_progress.mjs $(CURDIR)/build/web $(CURDIR)/build/web-test/progress

# The page tests' and benchmark's browser driver, as pinned in tests/web.
web-node:
	cd tests/web && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --ignore-scripts --no-audit --no-fund

# Under libFuzzer for half a minute each: the TIFF reader, seeded with the
# texture fixtures, and the stored-settings file, seeded with files of both
# collections (an input taking seconds is a lock never given back).
fuzz:
	cmake -S tests/fuzz -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
	cmake --build build/fuzz -j $(JOBS)
	mkdir -p build/fuzz/corpus build/fuzz/settings_corpus
	build/fuzz/tiff_reader_fuzz build/fuzz/corpus tests/fixtures/texture -max_total_time=30 -timeout=30 -artifact_prefix=build/fuzz/ -print_final_stats=1
	build/fuzz/settings_file_fuzz build/fuzz/settings_corpus tests/fixtures/settings -max_total_time=30 -timeout=4 -artifact_prefix=build/fuzz/settings- -print_final_stats=1
