// SPDX-License-Identifier: MIT
#include "system/phrases.hpp"

#include <array>
#include <string>

#include "system/messages.hpp"

namespace kx::system {
namespace {

// Turns a Phrase into its text by using the enumerator's value as an index into a constant table.
// The row order therefore matters, and a compile-time check ties it to the enumeration.
// PromptTexts draws on this table and on the message table to give the console prompts their
// wording.
struct PhraseRow {
  Phrase phrase;
  std::string_view text;
};

constexpr std::array<PhraseRow, 33> kPhrases = {{
    {Phrase::BadCommand, "Bad command or file name"},
    {Phrase::InvalidDrive, "Invalid drive specification"},
    {Phrase::InvalidDirectory, "Invalid directory"},
    {Phrase::InsufficientMemory, "Insufficient memory"},
    {Phrase::NoEmulator, ": DOS program; install dosbox or set KALDOREX_DOSBOX"},
    {Phrase::NoDisplayForEmulator, ": DOS program; DOSBox needs a graphical display (or X forwarding)"},
    {Phrase::NoSuchShell, ": no such program; "},
    {Phrase::FallbackShellStarts, " starts instead"},
    {Phrase::PathNotTakenByDosbox, ": DOSBox would not take this path as it stands"},
    {Phrase::ArgumentsNotTakenByDosbox, ": DOSBox would not take these arguments as they stand"},
    {Phrase::NoDriveLetterFree, ": no drive letter is free for its directory in DOSBox"},
    {Phrase::RedoFromStart, "Redo from start"},
    {Phrase::EndedWithStatus, " ended with status "},
    {Phrase::EndedBySignal, " ended by signal "},
    {Phrase::WasNotFoundIn, " was not found in "},
    {Phrase::OrAlongPath, " or along PATH"},
    {Phrase::NotADriveHere, ": is not a drive here; KALDOREX_DRIVE_"},
    {Phrase::NamesTheDirectoryForIt, " names the directory for it"},
    {Phrase::ReturnToMenu, "Press any key to return to the menu"},
    {Phrase::TerminalCannotShowScreen, "kaldorex: this terminal (TERM=dumb) cannot show the menu's screen"},
    {Phrase::NotADirectory, " is not a directory; "},
    {Phrase::NotADrive, ": is not a drive"},
    {Phrase::PressAnyKeyToContinue, "Press any key to continue"},
    {Phrase::StandardOutputFailed, "kaldorex: standard output: "},
    {Phrase::BytesOf, " of "},
    {Phrase::BytesWereLost, " bytes were lost"},
    {Phrase::DirectoryNotEntered, " cannot be entered: "},
    {Phrase::ShellSetUpFailed, "kaldorex: the shell drop could not be prepared ("},
    {Phrase::ShellStartsAsItIs, "); the shell starts as it is, without EXIT or the way back to its directory"},
    {Phrase::CwdFileNotWritten, ": the last directory was not written: "},
    {Phrase::CwdFileIsASymbolicLink, "it is a symbolic link"},
    {Phrase::CwdFileIsNotARegularFile, "it is not a regular file"},
    {Phrase::CwdFileIsAnotherUsers, "it belongs to another user"},
}};

// Each phrase has its row, in the order of the enumeration.
constexpr bool RowsInOrder() {
  for (std::size_t i = 0; i < kPhrases.size(); ++i) {
    if (static_cast<std::size_t>(kPhrases[i].phrase) != i) return false;
  }
  return static_cast<std::size_t>(Phrase::CwdFileIsAnotherUsers) + 1 == kPhrases.size();
}
static_assert(RowsInOrder());

}  // namespace

// The index is not range-checked, so the argument must be a declared enumerator.
std::string_view PhraseText(Phrase phrase) { return kPhrases[static_cast<std::size_t>(phrase)].text; }

console::Prompts::Texts PromptTexts() {
  // The error texts are looked up when the prompt calls the function with a code, while the redo
  // phrase is copied right away.
  return {[](FailureCode code) { return std::string(FailureMessage(code)); },
          std::string(PhraseText(Phrase::RedoFromStart))};
}

}  // namespace kx::system
