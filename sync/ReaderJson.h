#pragma once
// Reading the answers of a Google Reader API server. Servers differ in small
// ways (a time as a number or as a string, fields left out), so each reader
// takes what it can and asks only for what the answer cannot do without;
// each returns nullopt with problem set when the answer is not JSON or lacks
// its main part. No reader throws.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sync/ReaderData.h"

namespace vantrel {

// The Auth token of a ClientLogin answer ("SID=...\nLSID=...\nAuth=...").
std::optional<std::string> ParseClientLogin(std::string_view body, std::string& problem);

std::optional<CReaderUser> ParseUserInfo(std::string_view body, std::string& problem);
std::optional<std::vector<CReaderSubscription>> ParseSubscriptions(std::string_view body,
                                                                   std::string& problem);
std::optional<std::vector<CReaderTag>> ParseTags(std::string_view body, std::string& problem);
// stream/contents and stream/items/contents.
std::optional<CReaderItemPage> ParseItemPage(std::string_view body, std::string& problem);
// stream/items/ids.
std::optional<CReaderIdPage> ParseIdPage(std::string_view body, std::string& problem);
// subscription/quickadd. A refusal ("numResults": 0, or no "streamId")
// comes back as nullopt with refused set and the server's "error" in
// problem; refused stays false for an answer that is not JSON.
std::optional<CQuickAddResult> ParseQuickAdd(std::string_view body, std::string& problem,
                                             bool& refused);

}  // namespace vantrel
