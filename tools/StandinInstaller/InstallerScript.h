// The steps that play the user at an Installer pane, read from a small
// script, and the transcript of what the pane did.
//
// A script holds one step per line (blank lines and lines starting with '#'
// are skipped), used once each, in order:
//
//   enter                 the Installer shows the pane (didEnterPane) and
//                         runs its loop until nothing waits there any more
//                         (the end of the search among it)
//   select <index>        the user picks the item at <index> (from 0) in the
//                         list of installations
//   browse <path>         the user clicks the browse button and chooses
//                         <path> in the open panel
//   browse cancel         the same, cancelling the panel
//   forward | back        the user tries to leave the pane (shouldExitPane)
//   volume <path>         the Installer's target volume becomes <path> (a
//                         relative one is taken from the current folder)
//   alert ok              answers the next alert with its default button
//
// Paths and texts with blanks are written in double quotes. An alert step
// answers the alert that the step before it shows; an alert without its
// step is recorded and answered with its default button, but counts as
// unexpected. A step the user could not take on the pane as it is (select
// an item the list does not hold, or on a disabled list; browse without an
// enabled button) ends the play: the steps after it are not taken.
//
// The transcript is text, one record a line, its fields separated by tabs
// (a tab, a line end and a backslash in a value are written \t, \n, \\):
//
//   title  <title>                 what the pane answered to `title`
//   step   <line>                  a step, before it runs
//   refused <line> <reason>        a step that could not be taken
//   left   yes|no                  whether the pane let the user leave
//   items  <name>...               the list after the step
//   selected <index>               the selected item after the step (-1: none)
//   shown  <folder>                the folder shown under the list
//   alert  <title> <message> answered|unexpected
//   panel  <path>|cancel           an open panel and its answer
//   log    <message>               what the pane logged
//   PPATH  <folder>                the shared dictionary's "PPATH" at the end
//                                  (the line is missing when it is unset)
//   link   <path> <target>         the link at the end (missing when none)
//   end    <status>                the exit status
#pragma once

#include <string>
#include <vector>

struct InstallerStep {
    std::string fVerb;     // enter, select, browse, forward, back, volume, alert
    std::string fArgument; // the index, path or answer
    std::string fLine;
};

// Reads one line into a step; false with a reason when it is not one.
// Blank and comment lines give a step with an empty verb.
bool ParseInstallerStep(const std::string& line, InstallerStep& step, std::string& error);

// The fields as one transcript line (without its line end).
std::string TranscriptLine(const std::vector<std::string>& fields);
// The fields of a transcript line.
std::vector<std::string> TranscriptFields(const std::string& line);
