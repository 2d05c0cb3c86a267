#pragma once
// The commands of vantrel-cli. Each prints one JSON object on standard output
// and its errors as one line on standard error, and returns the exit code:
// 0 success, 1 the work failed, 2 usage error or unreadable input.
#include <string>
#include <vector>

namespace vantrel {
class COpmlReader;
class CCatalogue;
class CCatalogueNode;
class CNewsItem;
}  // namespace vantrel

namespace vantrel::cli {

class CJsonWriter;

enum ExitCode : int { EXIT_OK = 0, EXIT_FAILED = 1, EXIT_USAGE = 2 };

using Args = std::vector<std::string>;  // the arguments after the command name

int CmdCatalogue(const Args& args);
int CmdXml(const Args& args);
int CmdFeed(const Args& args);
int CmdPubDate(const Args& args);
int CmdItems(const Args& args);
int CmdUpdate(const Args& args);
int CmdOpml(const Args& args);
int CmdSync(const Args& args);
int CmdUnread(const Args& args);
int CmdSearch(const Args& args);
int CmdExport(const Args& args);
int CmdImport(const Args& args);

// The first category of that name, the first feed of that title (categories
// and their feeds in order); null when there is none.
const CCatalogueNode* FindCategory(const CCatalogue& catalogue, const std::u16string& name);
const CCatalogueNode* FindFeed(const CCatalogue& catalogue, const std::u16string& title);

// One item as `items` prints it (title, link, pubDate, readState), with its
// store's name when withStore is set.
void WriteItem(CJsonWriter& json, const CNewsItem& item, bool withStore);

// Reads the OPML file at path for command, printing why it could not:
// EXIT_OK when it was read, else the exit code to return.
int ReadOpmlFile(const char* command, const std::string& path, COpmlReader& reader);

// Prints "vantrel-cli: <message>" on standard error.
void PrintError(const std::string& message);
// Prints the JSON text and a line end on standard output.
void PrintJson(const std::string& json);

}  // namespace vantrel::cli
