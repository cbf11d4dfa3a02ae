# Bullvane for Linux: the two commands a user needs are `make play` and `make test`.

ifeq ($(SANITIZE),1)
BUILD := build/asan
CMAKE_FLAGS := -DBULV_SANITIZE=ON
else
BUILD := build
CMAKE_FLAGS :=
endif
# WERROR=1: warnings are errors. Every make run sets the build tree to the variable (a tree built
# with WERROR=1 is configured and rebuilt without it by the next run that does not say WERROR=1).
WERROR_SETTING := $(if $(filter 1,$(WERROR)),ON,OFF)
CMAKE_FLAGS += -DBULV_WERROR:BOOL=$(WERROR_SETTING)

# Parallel jobs: the machine's processors, at most 4 (the end-to-end tests drive real terminals).
JOBS ?= $(shell n=$$(nproc 2>/dev/null || echo 2); [ $$n -gt 4 ] && n=4; echo $$n)
# Compiling has no such limit: BUILD_JOBS (JOBS unless said) for the test and fuzz builds.
BUILD_JOBS ?= $(JOBS)
CMAKE_GENERATOR := $(if $(shell command -v ninja 2>/dev/null),Ninja,Unix Makefiles)

.PHONY: all configure test bench clean format check-format

all: configure
	cmake --build $(BUILD) -j $(JOBS)

# The Debian packages of scripts/packages.txt that the goals want: installed first when missing and
# make runs as root, else make stops with the apt-get line that would install them.
NEEDS := build $(if $(filter test test-dates soak,$(MAKECMDGOALS)),test)
configure:
	@sh scripts/need-packages.sh $(NEEDS)
	@test -f $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) -G "$(CMAKE_GENERATOR)" $(CMAKE_FLAGS)
	@grep -qx 'BULV_WERROR:BOOL=$(WERROR_SETTING)' $(BUILD)/CMakeCache.txt || \
		cmake $(BUILD) -DBULV_WERROR:BOOL=$(WERROR_SETTING) >/dev/null

# A build configured before GoogleTest was installed is configured again, so its tests appear.
test: configure
	@test -f $(BUILD)/tests/CTestTestfile.cmake || cmake $(BUILD) >/dev/null
	cmake --build $(BUILD) -j $(BUILD_JOBS)
	cd $(BUILD) && ctest --output-on-failure --no-tests=error -j $(JOBS) $(CTEST_FLAGS)

# The built suite run again with the wall clock moved to a leap day and to the last second of a
# year: a test that depends on the day it runs fails here.
.PHONY: test-dates
test-dates: test
	sh scripts/test-moved-dates.sh $(BUILD) -j $(JOBS) $(CTEST_FLAGS)

bench:
	@sh scripts/need-packages.sh build test
	@test -f build/bench/CMakeCache.txt || cmake -S . -B build/bench -G "$(CMAKE_GENERATOR)" -DBULV_BENCH=ON -DBULV_TESTS=OFF -DCMAKE_BUILD_TYPE=Release
	cmake --build build/bench -j $(JOBS)
	cmake --build build/bench --target run-bench

clean:
	rm -rf build

# The soak: visits cut off at random points by hang-ups and SIGKILLs, the files checked after each
# (SOAK_CUTS in memory, SOAK_REAL_CUTS of the real bulv on a pseudo-terminal; SOAK_SEED repeats a run);
# then rounds of several callers at once, one of them killed in most rounds (SOAK_CROWD_ROUNDS in
# memory, SOAK_CROWD_REAL_ROUNDS of the real bulv).
SOAK_CUTS ?= 1000
SOAK_REAL_CUTS ?= 100
SOAK_CROWD_ROUNDS ?= 300
SOAK_CROWD_REAL_ROUNDS ?= 20
.PHONY: soak
soak: configure
	cmake --build $(BUILD) -j $(JOBS) --target test_soak
	BULV_SOAK_CUTS=$(SOAK_CUTS) BULV_SOAK_REAL_CUTS=$(SOAK_REAL_CUTS) BULV_SOAK_SEED=$(SOAK_SEED) \
		BULV_SOAK_CROWD_ROUNDS=$(SOAK_CROWD_ROUNDS) \
		BULV_SOAK_CROWD_REAL_ROUNDS=$(SOAK_CROWD_REAL_ROUNDS) \
		$(BUILD)/tests/test_soak

# The fuzzers (clang, libFuzzer, ASan and UBSan, in build/fuzz), each for FUZZ_SECONDS; what they
# learn stays in build/fuzz/corpus, a crash is kept in build/fuzz/artifacts (see fuzz/README.md).
FUZZ_SECONDS ?= 600
FUZZERS := drop_file text_config data_files game league_packet hall_of_fame line_charset
.PHONY: fuzz
fuzz:
	@sh scripts/need-packages.sh build fuzz
	@test -f build/fuzz/CMakeCache.txt || CXX=clang++ cmake -S . -B build/fuzz -G "$(CMAKE_GENERATOR)" \
		-DBULV_FUZZ=ON -DBULV_TESTS=OFF
	cmake --build build/fuzz -j $(BUILD_JOBS) --target fuzzers
	@mkdir -p build/fuzz/artifacts
	@# A fuzzer works in a scratch directory of its own, so every path it is given is absolute.
	@for f in $(FUZZERS); do \
		mkdir -p build/fuzz/corpus/$$f && echo "fuzz_$$f for $(FUZZ_SECONDS) s" && \
		build/fuzz/fuzz_$$f -max_total_time=$(FUZZ_SECONDS) -timeout=30 -close_fd_mask=2 \
			-print_final_stats=1 -artifact_prefix=$(CURDIR)/build/fuzz/artifacts/$$f- \
			$(CURDIR)/build/fuzz/corpus/$$f $(CURDIR)/fuzz/corpus/$$f || exit 1; \
	done

# A local game in this terminal: build/play is made and rerolled on first use (REROLL=1 starts over;
# PLAYER=Bob plays as another player at the same console).
.PHONY: play
play: configure
	cmake --build $(BUILD) -j $(JOBS) --target $(PROGRAMS)
	@REROLL=$(REROLL) PLAYER=$(PLAYER) sh scripts/play.sh $(BUILD)

# Installation: the four programs, the door wrapper, the sample board, the documents and the manual
# pages, under PREFIX (default /usr/local) and below DESTDIR when a package is being staged.
PREFIX ?= /usr/local
BINDIR ?= $(PREFIX)/bin
SHAREDIR ?= $(PREFIX)/share/bullvane
DOCDIR ?= $(PREFIX)/share/doc/bullvane
MANDIR ?= $(PREFIX)/share/man
SAMPLE_FILES := BULVTXT.CFG BULV.DOC BULVCOMP.HST SWITCH.DOC BULVCFG.DOC RATEPIN.DOC
PROGRAMS := bulv bulvrr ratepin bulvsys
# The manual pages name the installed places as they are under /usr/local; install writes in
# the real ones.
MAN_PAGES := bulv.6 bulvrr.8 ratepin.8 bulv-door.8 bulvsys.8

.PHONY: install install-files uninstall
install: configure
	cmake --build $(BUILD) -j $(JOBS) --target $(PROGRAMS)
	@$(MAKE) --no-print-directory install-files

# What install copies, from a build that is already there (the programs are not rebuilt).
install-files:
	install -d "$(DESTDIR)$(BINDIR)" "$(DESTDIR)$(SHAREDIR)/samples" "$(DESTDIR)$(DOCDIR)" \
		"$(DESTDIR)$(MANDIR)/man6" "$(DESTDIR)$(MANDIR)/man8"
	install -m 755 $(addprefix $(BUILD)/,$(PROGRAMS)) "$(DESTDIR)$(BINDIR)"
	install -m 755 scripts/bulv-door.sh "$(DESTDIR)$(BINDIR)/bulv-door"
	install -m 644 $(addprefix samples/,$(SAMPLE_FILES)) "$(DESTDIR)$(SHAREDIR)/samples"
	install -m 644 README.md docs/SYSOP.md docs/RATEPIN.md "$(DESTDIR)$(DOCDIR)"
	for page in $(MAN_PAGES); do \
		sed -e 's|/usr/local/share/doc/bullvane|$(DOCDIR)|g' -e 's|/usr/local/share/bullvane|$(SHAREDIR)|g' \
			-e 's|/usr/local/bin|$(BINDIR)|g' docs/man/$$page > "$(DESTDIR)$(MANDIR)/man$${page##*.}/$$page" && \
		chmod 644 "$(DESTDIR)$(MANDIR)/man$${page##*.}/$$page" || exit 1; \
	done

uninstall:
	rm -f $(addprefix "$(DESTDIR)$(BINDIR)"/,$(PROGRAMS) bulv-door)
	rm -f $(addprefix "$(DESTDIR)$(SHAREDIR)/samples"/,$(SAMPLE_FILES))
	rm -f $(addprefix "$(DESTDIR)$(DOCDIR)"/,README.md SYSOP.md RATEPIN.md)
	for page in $(MAN_PAGES); do rm -f "$(DESTDIR)$(MANDIR)/man$${page##*.}/$$page"; done
	-rmdir "$(DESTDIR)$(SHAREDIR)/samples" "$(DESTDIR)$(SHAREDIR)" "$(DESTDIR)$(DOCDIR)" 2>/dev/null

# The layout of the sources (.clang-format at the root): `make format` lays every file out,
# `make check-format` lists the files that differ from it and fails.
SOURCES = $(shell find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
format:
	@sh scripts/need-packages.sh format
	clang-format -i $(SOURCES)
check-format:
	@sh scripts/need-packages.sh format
	@status=0; for f in $(SOURCES); do clang-format --dry-run --Werror "$$f" >/dev/null 2>&1 || \
		{ echo "$$f: not laid out as .clang-format says (make format lays it out)"; status=1; }; \
	done; exit $$status
