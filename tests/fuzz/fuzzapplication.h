#pragma once

// Shared set-up of the fuzz harnesses.

// Drops Qt's debug, info and warning lines: the code under test logs every
// refused answer, which would flood the fuzzer's output and slow it down.
// Critical and fatal messages still reach stderr.
void silenceQtMessages();

// The application object the sequencer's timers and queued signals need:
// built once per fuzzer process. Harnesses that only touch wire-format code
// do not call it.
void ensureFuzzApplication();

// Aborts with `what` on stderr, so that libFuzzer saves the input that broke
// an invariant as a crash.
[[noreturn]] void invariantBroken(const char *what);

#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition))                                                                          \
            invariantBroken(#condition);                                                           \
    } while (false)
