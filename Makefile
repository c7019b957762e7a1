# The two commands of the README:
#   make demo   builds everything and runs the installer on the demo CD
#   make test   builds everything and runs every test
# Further targets: make sanitize (the tests under ASan and UBSan), make tsan
# (the tests under ThreadSanitizer),
# make bench (benchmarks), make clang (a clang build with warnings as errors),
# make tidy (clang-tidy on the project's sources, failing on any finding),
# make format (.clang-format applied to our C++ files; make format-check
# changes nothing and fails on a file laid out otherwise),
# make release (a packager's Release build without tests), make package (the
# Debian package, checked by lintian).

BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all setup build test sanitize tsan clang tidy format format-check release package bench fuzz demo player clean

all: build

setup:
	@tools/setup.sh

# Our own builds treat warnings as errors (TB_WERROR); a packager's plain
# cmake build does not. A changed Makefile configures the tree again.
$(BUILD)/build.ninja: Makefile | setup
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTB_WERROR=ON

build: setup $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

sanitize: setup
	cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTB_SANITIZE=ON -DTB_WERROR=ON \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
	cmake --build build-sanitize -j $(JOBS)
	ctest --test-dir build-sanitize --output-on-failure -j $(JOBS)

# The tests under ThreadSanitizer. Reports from inside system libraries that
# the tool cannot see into are listed, one by one with the reason, in
# tools/tsan.supp.
tsan: setup
	cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTB_TSAN=ON -DTB_WERROR=ON \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
	cmake --build build-tsan -j $(JOBS)
	TSAN_OPTIONS="suppressions=$(abspath tools/tsan.supp) halt_on_error=1 second_deadlock_stack=1" \
	  ctest --test-dir build-tsan --output-on-failure -j $(JOBS)

clang: setup
	cmake -S . -B build-clang -G Ninja -DTB_WERROR=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
	cmake --build build-clang -j $(JOBS)

# clang-tidy with .clang-tidy on every source of ours in the build's compile
# database (tools/tidy.sh); any finding fails.
tidy: build
	tools/tidy.sh $(BUILD) $(JOBS)

# .clang-format on every C++ file of ours (tools/format.sh).
format: setup
	tools/format.sh

format-check: setup
	tools/format.sh --check

# A packager's build: Release (-O3) with g++, warnings reported but not
# errors, no tests.
release: setup
	cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
	  -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++
	cmake --build build-release -j $(JOBS)

# The Debian package, moved from .. into build-package/, and lintian on it:
# no errors allowed. The source tree is left as it was.
package: setup
	dpkg-buildpackage -us -uc -b
	rm -rf build-package && mkdir build-package
	mv ../tonebench_*.deb ../tonebench-dbgsym_*.deb ../tonebench_*.buildinfo ../tonebench_*.changes build-package/
	debian/rules clean
	lintian --fail-on error build-package/tonebench_*.deb

# The demo: the installer on the demo CD (D:), installing into a fresh
# directory as C:.
demo: build
	rm -rf $(BUILD)/demo-c && mkdir -p $(BUILD)/demo-c
	cd $(BUILD)/demo-cd && DOS_DRIVE_C="$(abspath $(BUILD))/demo-c" \
	  DOS_DRIVE_D="$(abspath $(BUILD))/demo-cd" ./install
	@if find $(BUILD)/demo-c -iname language.txt | grep -q .; then \
	  echo "Installed into $(BUILD)/demo-c (C:)."; else echo "Nothing was installed."; fi

clean:
	rm -rf $(BUILD) build-sanitize build-tsan build-clang build-release build-package

bench: setup
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTB_WERROR=ON -DTB_BENCHMARKS=ON
	cmake --build build-bench -j $(JOBS)
	@for b in build-bench/tests/bench/*/bench_*; do [ -x "$$b" ] && echo "== $$b" && "$$b"; done

fuzz: setup
	cmake -S . -B build-fuzz -G Ninja -DTB_FUZZ=ON -DTB_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
	cmake --build build-fuzz -j $(JOBS)

# The player alone, in a directory of the driver files and the demo media.
player: build
	mkdir -p $(BUILD)/player
	cp $(BUILD)/cards/* $(BUILD)/media/* $(BUILD)/player/
	cd $(BUILD)/player && ../tonebench/tonebench
