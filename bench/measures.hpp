// SPDX-License-Identifier: MIT
// The benchmark's groups of rows; each adds its rows to the table.
#pragma once

#include <string>
#include <vector>

#include "bench/table.hpp"

namespace kx::bench {

void MeasureScreenBytes();                   // bytes: every screen, the prompt, and a slow link
void MeasureStart(const Tools& tools);       // start: to the first screen, PSS, the first return
void MeasureEcho(const Tools& tools);        // echo: key to echo against a raw echo
void MeasureLaunch(const Tools& tools);      // launch: Enter to the utility's start
void MeasureRedirected(const Tools& tools);  // redirected: a scripted run against its floor
void MeasureShellDrop(const Tools& tools);   // shell: the drop to DOS against the shell by hand
void MeasureNodes(const Tools& tools);       // nodes: 64 instances at the main menu
void MeasureTyping(const Tools& tools);      // typing: one menu loop typed a key at a time
void MeasureIdle(const Tools& tools);        // idle: CPU while waiting, the end after a hang-up
void MeasurePaintTime(char* program_name);   // paint: the renderer's micro-benchmarks

// A row of the seconds `bytes` take on a serial line of `baud`, beside `least_bytes`.
void AddLinkRow(const std::string& name, int baud, double bytes, double least_bytes);
// The least any painter sends for one of the program's screens, its erase included.
double LeastScreenBytes(const std::string& screen);

// dialog --menu with the main menu's eleven items: the anchor of the start and
// the memory rows; "Exit KALDOREX!" shows when it has painted.
std::vector<std::string> DialogMenu();

// From the key pause, through the title and about screens, to the menu prompt.
bool PassToMenu(PtyProgram& p);
// A program started and answered up to its main menu; false if it did not get there.
bool StartAtMenu(PtyProgram& p);

}  // namespace kx::bench
