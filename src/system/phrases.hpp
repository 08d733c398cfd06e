// SPDX-License-Identifier: MIT
// The phrases of the command interpreter, the DOSBox bridge, the prompts and
// the program's start: every user-facing text that is not a failure's report
// (those are in the message table beside this file).
#pragma once

#include <string_view>

#include "console/prompts.hpp"

namespace kx::system {

enum class Phrase {
  // The interpreter's messages, as the DOS interpreter words them.
  BadCommand,
  InvalidDrive,
  InvalidDirectory,
  InsufficientMemory,
  // After a DOS program's name: why it cannot run here.
  NoEmulator,
  NoDisplayForEmulator,
  // After SHELL=<value>, and around the shell that starts in its place.
  NoSuchShell,
  FallbackShellStarts,
  // The DOSBox bridge's refusals, after the path, program or name they concern.
  PathNotTakenByDosbox,
  ArgumentsNotTakenByDosbox,
  NoDriveLetterFree,
  // After an answer that is not one item.
  RedoFromStart,
  // After a launch that failed, on a terminal: "WCFILE.EXE ended with status 3".
  EndedWithStatus,
  EndedBySignal,
  // After a launch that found no program: "MAKEQUES.EXE was not found in
  // C:\WC30 (/srv/bbs/WC30) or along PATH"; "D: is not a drive here;
  // KALDOREX_DRIVE_D names the directory for it".
  WasNotFoundIn,
  OrAlongPath,
  NotADriveHere,
  NamesTheDirectoryForIt,
  ReturnToMenu,
  // The program's own lines on standard error.
  TerminalCannotShowScreen,
  // At start, for a drive mapping that names no directory.
  NotADirectory,
  NotADrive,
  // Under the lines written before the first screen, until a key.
  PressAnyKeyToContinue,
  // At the end, after output to a redirected standard output was lost:
  // "kaldorex: standard output: No space left on device; 512 of 4096 bytes were lost".
  StandardOutputFailed,
  BytesOf,
  BytesWereLost,
  // After the DOS directory a launch was to start in: why it could not.
  DirectoryNotEntered,
  // Around the reason the shell drop's start-up text could not be made.
  ShellSetUpFailed,
  ShellStartsAsItIs,
  // At the end, after KALDOREX_CWD_FILE=<path>, and the reasons it was not written.
  CwdFileNotWritten,
  CwdFileIsASymbolicLink,
  CwdFileIsNotARegularFile,
  CwdFileIsAnotherUsers,
};

std::string_view PhraseText(Phrase phrase);

// The prompts' texts: the conversion errors' from the message table, and
// the redo phrase.
console::Prompts::Texts PromptTexts();

}  // namespace kx::system
