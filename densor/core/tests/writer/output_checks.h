// Checks of a written file through qpdf that go beyond `qpdf --check`, which tolerates a
// cross-reference entry that misses its object by a byte and cannot see what decryption gives.
#pragma once

#include <string>
#include <vector>

namespace writer_checks {

// Runs a command line; its standard output, and the exit status in *status.
std::string RunTool(const std::string& command, int* status);

// Every in-use cross-reference entry, the cross-reference stream's own included, as qpdf reads
// them: one line for each entry whose offset is not the start of "N G obj" (empty when all are).
std::vector<std::string> EntriesOffTheirObjects(const std::string& path, const std::string& password);

// The document as qpdf decrypts it, every object written out in one normal form (QDF, streams
// decoded), less what a rewrite may change: the identifiers and the original object numbers.
std::string DecryptedDocument(const std::string& path, const std::string& password);

// Empty when the texts are equal; otherwise the first line in which they differ, both ways.
std::string FirstDifference(const std::string& a, const std::string& b);

}  // namespace writer_checks
