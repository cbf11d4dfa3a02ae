# Bullvane for Linux: the two commands a user needs are `make play` and `make test`.

ifeq ($(SANITIZE),1)
BUILD := build/asan
CMAKE_FLAGS := -DBULV_SANITIZE=ON
else
BUILD := build
CMAKE_FLAGS :=
endif

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_GENERATOR := $(if $(shell command -v ninja 2>/dev/null),Ninja,Unix Makefiles)

.PHONY: all configure test bench clean

all: configure
	cmake --build $(BUILD) -j $(JOBS)

configure:
	@test -f $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) -G "$(CMAKE_GENERATOR)" $(CMAKE_FLAGS)

test: all
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) $(CTEST_FLAGS)

bench:
	@test -f build/bench/CMakeCache.txt || cmake -S . -B build/bench -G "$(CMAKE_GENERATOR)" -DBULV_BENCH=ON -DBULV_TESTS=OFF -DCMAKE_BUILD_TYPE=Release
	cmake --build build/bench -j $(JOBS)
	cmake --build build/bench --target run-bench

clean:
	rm -rf build

# A local game in this terminal: build/play is made and rerolled on first use (REROLL=1 starts over).
.PHONY: play
play: configure
	cmake --build $(BUILD) -j $(JOBS) --target bulv bulvrr
	@REROLL=$(REROLL) sh scripts/play.sh $(BUILD)
