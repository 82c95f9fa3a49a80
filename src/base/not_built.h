// Reports of the functions that still stand in for something not built yet.
//
// Each such function calls NOT_BUILT_YET() first, so that a run says on
// standard error which missing pieces it met: "tessivon: not built yet:
// <function>", at the first call of each and never again in that process.
#pragma once

// Prints "tessivon: not built yet: <function>", or "tessivon: not built yet:
// <function> (<part>)" when part is given, on standard error the first time
// that function and part are reported; a later report of the same pair prints
// nothing. Safe to call from any thread. 1 when it printed, 0 when the pair
// had been reported before.
int ReportNotBuilt(const char* function, const char* part = nullptr);

// Marks a stand-in: reports the enclosing function once. With an argument (a
// short text naming what is missing), marks a part of an otherwise built
// function, reported once per distinct text.
#define NOT_BUILT_YET(...) ReportNotBuilt(__func__ __VA_OPT__(, ) __VA_ARGS__)
