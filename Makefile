# The two commands of the README, and the benchmarks. Each first installs what is missing.
JOBS    ?= $(shell nproc)
# Worktrees and clean clones share one compiler cache.
export CCACHE_BASEDIR := $(CURDIR)
GEN     := $(if $(shell command -v ninja),-G Ninja,)
CMAKE_ARGS ?=

.PHONY: all setup debug release fuzz test run bench clean

all: debug

setup:
	@./tools/setup

debug: setup
	@cmake -S . -B build/Debug $(GEN) -DCMAKE_BUILD_TYPE=Debug -DORV_SANITIZE=ON $(CMAKE_ARGS) >/dev/null
	@cmake --build build/Debug -j $(JOBS)

release: setup
	@cmake -S . -B build/Release $(GEN) -DCMAKE_BUILD_TYPE=Release $(CMAKE_ARGS) >/dev/null
	@cmake --build build/Release -j $(JOBS)

# Bounded libFuzzer runs over the readers of outside bytes, in a clang tree of their own.
fuzz: setup
	@cmake -S . -B build/Fuzz $(GEN) -DCMAKE_BUILD_TYPE=Debug -DORV_FUZZ=ON \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ $(CMAKE_ARGS) >/dev/null
	@cmake --build build/Fuzz -j $(JOBS) --target fuzzers
	@ctest --test-dir build/Fuzz -L fuzz -j $(JOBS) --output-on-failure

# The fuzz runs go first. Every benchmark program is built too (in the debug tree, with the sanitizers) and, after
# the unit tests, run once in the short mode (a few iterations each, figures not checked), so that a benchmark that
# no longer builds, crashes or fails fails here.
test: fuzz debug
	@cmake -S . -B build/Debug $(GEN) -DCMAKE_BUILD_TYPE=Debug -DORV_SANITIZE=ON -DORV_BENCH=ON $(CMAKE_ARGS) >/dev/null
	@cmake --build build/Debug -j $(JOBS) --target benchmarks
	@ctest --test-dir build/Debug -j $(JOBS) --output-on-failure
	@./tools/run-benches --short build/Debug

# The server and the tools an operator uses beside it (README: Tools); the run's exit status is the server's.
run: setup
	@cmake -S . -B build/Release $(GEN) -DCMAKE_BUILD_TYPE=Release $(CMAKE_ARGS) >/dev/null
	@cmake --build build/Release -j $(JOBS) --target gamesvr paktool orv_navbuild sctgen orv_testclient bridge fakebilling scriptdbg
	@./tools/run build/Release

bench: setup
	@cmake -S . -B build/Bench $(GEN) -DCMAKE_BUILD_TYPE=Release -DORV_BENCH=ON $(CMAKE_ARGS) >/dev/null
	@cmake --build build/Bench -j $(JOBS) --target benchmarks
	@./tools/run-benches build/Bench

clean:
	@rm -rf build
