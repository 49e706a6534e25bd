// Fetching a document: its packed file is copied into the fetch folder, unpacked there by a
// hidden Obpack child process, and then opened through the shell or saved under a chosen name.
// Windows plumbing; every failure is shown at once in a message box.
#pragma once

#include <windows.h>
// shellapi.h needs windows.h before it.
#include <shellapi.h>

// Zeroes the process-wide records that the fetch and the save dialog fill. Called at start-up.
void ResetRetrievalRecords();

// Copies the packed file of the document (`storedName`) into the fetch folder under `fileName`
// (less its closing line feed), runs "Obpack -d" on the folder hidden and waits until it ends.
// Failures are shown in message boxes owned by `owner`. Returns 1 when the fetched file has been
// made and the packer has ended, 0 otherwise.
int FetchDocument(HWND owner, const char* fileName, const char* storedName);

// Opens the last fetched file with the program associated with its type; when its type has no
// association, lets the user pick one. Other failures are silent.
void OpenFetchedDocument(HWND owner);

// Lets the user pick the program that opens the last fetched file.
void OpenFetchedDocumentWith(HWND owner);

// Asks for a target path (suggesting `fileName` less its line feed) and copies the last fetched
// file there. Returns false only when the copy failed (after its message); a cancelled dialog
// returns true.
bool SaveFetchedDocumentAs(HWND owner, const char* fileName);

// The shell call behind the two open operations. Tests replace it to see the requests made;
// the program always uses ShellExecuteExA.
using ShellExecuteProc = BOOL(WINAPI*)(SHELLEXECUTEINFOA*);
extern ShellExecuteProc g_pfnShellExecute;
