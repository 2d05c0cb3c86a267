/*
 * Turns calls on the Google Reader API into HTTP requests and the answers into typed replies. A
 * public method builds its fields and hands them to Get, Post or PostWithToken; these and Login
 * end in Send, the one place that calls HttpCall and sorts the outcome into a ReaderStatus. For
 * calls that return data, a parser then reads the body, and one it cannot read becomes BadAnswer.
 * The sign-in token comes from Login or SetAuthToken and goes out as a header through BaseCall.
 * PostWithToken fetches the write token when a change first needs it, and a new sign-in drops it.
 */
#include "sync/CReaderClient.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "sync/ReaderJson.h"

namespace vantrel {

namespace {

// Get and Post join base, this and the call's path as they stand, so base must not end in a slash
// and the path must not begin with one.
constexpr std::string_view kApiPath = "/reader/api/0/";
// Secrets shorter than this are not searched for in error texts: a very
// short one would match ordinary words, and no server hands out such tokens.
constexpr size_t kShortestSecret = 4;
// The most of a server's own error message an error text quotes.
constexpr size_t kExcerptBytes = 120;

// Joins the fields in the order given and keeps repeated names, which the calls that send many "i"
// fields rely on. Two fields output=json and n=20 give "output=json&n=20"; an empty list gives an
// empty string. The vector type is spelled out because CForm is private to the class.
std::string Encode(const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string out;
    for (const auto& [name, value] : fields) {
        if (!out.empty()) {
            out += '&';
        }
        out += PercentEncode(name);
        out += '=';
        out += PercentEncode(value);
    }
    return out;
}

// The first line of a short plain-text or JSON error answer, for the error
// text ("Bad Request!"); empty for HTML pages and other kinds.
std::string Excerpt(const std::string& body, const std::string& contentType) {
    // Drops parameters after the media type: "text/plain; charset=UTF-8" compares as "text/plain".
    // Without a semicolon find gives npos, and substr then keeps the whole text.
    std::string type = contentType.substr(0, contentType.find(';'));
    std::transform(type.begin(), type.end(), type.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (type != "text/plain" && type != "application/json") {
        return {};
    }
    // A body without a line break makes find return npos, the largest size_t, so min falls back to
    // kExcerptBytes.
    std::string line = body.substr(0, std::min(body.find('\n'), kExcerptBytes));
    for (char& c : line) {
        // Control characters become spaces so that the error text stays on one line. The cast
        // matters where char is signed: bytes of UTF-8 letters would be negative there and pass
        // for control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            c = ' ';
        }
    }
    // Takes off what a "\r\n" line end leaves: "Bad Request!\r\n" is cut before the "\n", its "\r"
    // has become a space, and that space goes here. A line of nothing but spaces ends up empty,
    // and Send then quotes nothing.
    while (!line.empty() && line.back() == ' ') {
        line.pop_back();
    }
    return line;
}

void ReplaceAll(std::string& text, std::string_view secret) {
    // This also turns away the empty secret of a client that holds no token; find would report an
    // empty string at every position.
    if (secret.size() < kShortestSecret) {
        return;
    }
    for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 1)) {
        text.replace(at, secret.size(), "[hidden]");
    }
}

// Takes secret out of text, as it is and as a form or query carries it
// (percent-encoded), and also each of its slash-separated parts (a FreshRSS
// sign-in token is "user/<hash>"; a server that quotes only the hash must not
// get it through either).
void Hide(std::string& text, std::string_view secret) {
    // The whole secret goes first, while it still stands in the text in one piece; replacing a
    // part beforehand would keep this search from matching.
    ReplaceAll(text, secret);
    ReplaceAll(text, PercentEncode(secret));
    size_t start = 0;
    while (start < secret.size()) {
        size_t slash = secret.find('/', start);
        std::string_view part =
            secret.substr(start, slash == std::string_view::npos ? slash : slash - start);
        // Short parts stay, since they may be ordinary words: of "alice/0123456789abcdef" the
        // 16-character hash is taken out on its own, "alice" with its 5 characters is not. A
        // secret without a slash is its own single part, which the second test skips because it
        // was handled above.
        if (part.size() >= 8 && part.size() < secret.size()) {
            ReplaceAll(text, part);
        }
        if (slash == std::string_view::npos) {
            break;
        }
        start = slash + 1;
    }
}

}  // namespace

// The answer of one call, or why there is none.
struct CReaderClient::CAnswer {
    // Starts as Ok, so Send sets a status on its failure branches alone and a good answer needs
    // just its body. httpStatus stays 0 when no request was made.
    ReaderStatus status = ReaderStatus::Ok;
    long httpStatus = 0;
    std::string body;       // when Ok
    std::string errorText;  // when not Ok; already scrubbed
    bool Ok() const { return status == ReaderStatus::Ok; }
};

CReaderClient::CReaderClient(std::string apiBase) : CReaderClient(std::move(apiBase), COptions()) {}

CReaderClient::CReaderClient(std::string apiBase, COptions options)
    : base(std::move(apiBase)), options(std::move(options)) {
    // Paths are appended with a slash of their own, so one left here would double it. Several
    // trailing slashes go as well.
    while (!base.empty() && base.back() == '/') {
        base.pop_back();
    }
    // Checked once, after the trimming, so the verdict is about the very base the URLs are built
    // from. Send looks at it before each request.
    address = CheckServerAddress(base);
}

// The write token was handed out under the previous sign-in, so it goes too; the next change
// fetches one that fits the new token.
void CReaderClient::SetAuthToken(std::string token) {
    authToken = std::move(token);
    writeToken.clear();
}

// Knows the two tokens the object holds at this moment. The password is not kept, so Login has to
// hide it itself.
std::string CReaderClient::Scrub(std::string text) const {
    Hide(text, authToken);
    Hide(text, writeToken);
    return text;
}

// Carries a failed answer over into the reply type of the calling method and leaves value as
// constructed. The text is not scrubbed again, since CAnswer holds it ready for use.
template <typename T>
CReaderReply<T> CReaderClient::Fail(const CAnswer& answer) const {
    CReaderReply<T> reply;
    reply.status = answer.status;
    reply.httpStatus = answer.httpStatus;
    reply.errorText = answer.errorText;
    return reply;
}

// Prepares what the calls have in common; method and body are left for Post and Login to set. The
// stop flag is passed on as a pointer, so the caller's atomic must outlive the call.
CHttpCall CReaderClient::BaseCall(const std::string& url) const {
    CHttpCall call;
    call.url = url;
    call.userAgent = options.userAgent;
    call.connectTimeoutMs = options.connectTimeoutMs;
    call.stallTimeoutMs = options.stallTimeoutMs;
    call.maxBodyBytes = options.maxAnswerBytes;
    call.stop = options.stop;
    call.headers = options.extraHeaders;
    // Without a sign-in there is no Authorization line at all. Login relies on this: it clears the
    // old token before it builds its call.
    if (!authToken.empty()) {
        call.headers.push_back("Authorization: GoogleLogin auth=" + authToken);
    }
    return call;
}

// Makes the request and sorts the result. what names the call at the front of the error text. The
// order of the tests matters: a status is judged only once the exchange is complete, and 401 must
// come before the general test for 400 and above.
CReaderClient::CAnswer CReaderClient::Send(const std::string& what, CHttpCall call) const {
    CAnswer answer;
    // Comes before HttpCall, so neither a token nor a password leaves for an address the check
    // refused.
    if (address.safety == AddressSafety::Refused) {
        answer.status = ReaderStatus::Refused;
        answer.errorText = what + ": " + address.text;
        return answer;
    }
    CHttpCallResult result = HttpCall(call);
    answer.httpStatus = result.status;
    long status = result.status;
    std::string excerpt = Excerpt(result.body, result.contentType);
    std::string said = excerpt.empty() ? "" : " (\"" + excerpt + "\")";
    // Tested before the general failure below, which would otherwise report a stop the caller
    // asked for as a broken network.
    if (result.outcome == HttpOutcome::Stopped) {
        answer.status = ReaderStatus::Stopped;
        answer.errorText = what + ": stopped";
    } else if (result.outcome != HttpOutcome::Complete) {
        answer.status = ReaderStatus::NetworkFailed;
        answer.errorText = what + ": no answer from the server: " + result.errorText;
    } else if (status == 401) {
        answer.status = ReaderStatus::Unauthorized;
        answer.errorText = what + ": the server refused the sign-in (401)" + said;
    } else if (status >= 300 && status < 400) {
        // A redirect counts as a failure here; its target goes into the text so that the user can
        // correct the address.
        answer.status = ReaderStatus::ServerError;
        answer.errorText = what + ": the server answered " + std::to_string(status);
        if (!result.location.empty()) {
            answer.errorText += " and points to " + result.location;
        }
    } else if (status >= 400) {
        answer.status = ReaderStatus::ServerError;
        answer.errorText = what + ": the server answered " + std::to_string(status) + said;
    } else if (status < 200) {
        // What remains below 200 is no final HTTP answer, so it must not fall through to the
        // success branch.
        answer.status = ReaderStatus::BadAnswer;
        answer.errorText = what + ": the server gave no usable answer";
    } else {
        // Reached with a status from 200 to 299 alone; the failure branches leave body empty.
        answer.body = std::move(result.body);
    }
    // Done at the end, over the finished text, because the server's excerpt, the redirect target
    // and the network error may each repeat a token. On success the text is empty and stays so.
    answer.errorText = Scrub(std::move(answer.errorText));
    return answer;
}

// Encodes the query but not the path, so a caller that puts an id into the path must prepare it
// first, as StreamContents does with StreamPath.
CReaderClient::CAnswer CReaderClient::Get(const std::string& what, const std::string& path,
                                          const CForm& query) const {
    std::string url = base + std::string(kApiPath) + path;
    if (!query.empty()) {
        url += '?' + Encode(query);
    }
    return Send(what, BaseCall(url));
}

// Sends query in the URL and form as the body, both encoded the same way. It adds no write token;
// changes go through PostWithToken, while ItemContents posts directly because it only reads.
CReaderClient::CAnswer CReaderClient::Post(const std::string& what, const std::string& path,
                                           const CForm& query, const CForm& form) const {
    std::string url = base + std::string(kApiPath) + path;
    if (!query.empty()) {
        url += '?' + Encode(query);
    }
    CHttpCall call = BaseCall(url);
    call.method = CHttpCall::Method::Post;
    call.body = Encode(form);
    return Send(what, std::move(call));
}

CReaderClient::CAnswer CReaderClient::FetchWriteToken() {
    // Cleared before the request, so a failed fetch leaves no stale token behind and the next
    // change asks for one again.
    writeToken.clear();
    CAnswer answer = Get("token", "token", {});
    if (!answer.Ok()) {
        return answer;
    }
    std::string token = answer.body;
    // The answer is plain text and may end in a line break: "abc123\n" gives "abc123". A line
    // break left in place would be sent as part of the token.
    while (!token.empty() && std::isspace(static_cast<unsigned char>(token.back()))) {
        token.pop_back();
    }
    // White space inside means the body is a message or a page rather than a token. Keeping it
    // would make later changes fail with a less telling error.
    if (token.empty() || token.find_first_of(" \t\r\n") != std::string::npos) {
        answer.status = ReaderStatus::BadAnswer;
        answer.errorText = "token: the server sent no write token";
        return answer;
    }
    writeToken = std::move(token);
    return answer;
}

// Sends at most twice. With a token at hand that the server no longer takes, the sequence is post,
// token, post; with none at hand it is token, post, and a 401 then stands.
CReaderClient::CAnswer CReaderClient::PostWithToken(const std::string& what,
                                                    const std::string& path, const CForm& query,
                                                    const CForm& form) {
    // Set when the token was fetched just now: a 401 on such a token is not a matter of age, so
    // fetching another would not help.
    bool fresh = false;
    if (writeToken.empty()) {
        CAnswer token = FetchWriteToken();
        if (!token.Ok()) {
            return token;
        }
        fresh = true;
    }
    // Captures by reference and reads writeToken when it runs, so the second send picks up the new
    // token without rebuilding anything else. The token stands first so that a form cut off at its
    // end still carries it.
    auto send = [&] {
        CForm withToken;
        withToken.reserve(form.size() + 1);
        withToken.emplace_back("T", writeToken);
        withToken.insert(withToken.end(), form.begin(), form.end());
        return Post(what, path, query, withToken);
    };
    CAnswer answer = send();
    if (answer.status == ReaderStatus::Unauthorized && !fresh) {
        // The token may have expired: one more try with a new one. A 401 on
        // the token itself means the sign-in is no longer good.
        CAnswer token = FetchWriteToken();
        if (!token.Ok()) {
            return token;
        }
        answer = send();
    }
    return answer;
}

CReaderResult CReaderClient::Login(std::string_view user, std::string_view password) {
    // Both tokens go before the request, so the call carries no old Authorization line and a
    // failed login leaves the client signed out.
    authToken.clear();
    writeToken.clear();
    CHttpCall call = BaseCall(base + "/accounts/ClientLogin");
    call.method = CHttpCall::Method::Post;
    call.body = Encode({{"Email", std::string(user)}, {"Passwd", std::string(password)}});
    CAnswer answer = Send("login", std::move(call));
    CReaderResult reply;
    reply.httpStatus = answer.httpStatus;
    // Looks at the HTTP status before Ok() because Send reports 403 as ServerError, while in a
    // login it means the same as 401. The text is made anew here and quotes nothing from the
    // server.
    if (answer.httpStatus == 401 || answer.httpStatus == 403) {
        reply.status = ReaderStatus::Unauthorized;
        reply.errorText = "login: the server refused the user name or password (" +
                          std::to_string(answer.httpStatus) + ")";
        return reply;
    }
    if (!answer.Ok()) {
        reply.status = answer.status;
        reply.errorText = std::move(answer.errorText);
        // Send has hidden the tokens at most; the password is known just here, and a server may
        // quote the form it was sent.
        Hide(reply.errorText, password);
        return reply;
    }
    std::string problem;
    std::optional<std::string> token = ParseClientLogin(answer.body, problem);
    if (!token) {
        reply.status = ReaderStatus::BadAnswer;
        reply.errorText = "login: " + problem;
        return reply;
    }
    authToken = std::move(*token);
    return reply;
}

CReaderReply<CReaderUser> CReaderClient::UserInfo() {
    CAnswer answer = Get("user-info", "user-info", {{"output", "json"}});
    if (!answer.Ok()) {
        return Fail<CReaderUser>(answer);
    }
    CReaderReply<CReaderUser> reply;
    reply.httpStatus = answer.httpStatus;
    std::string problem;
    // A parser returns no value when it cannot use the body and says why in problem. That text may
    // quote the server's answer, so it is scrubbed, unlike the one Fail passes on.
    if (std::optional<CReaderUser> user = ParseUserInfo(answer.body, problem)) {
        reply.value = std::move(*user);
    } else {
        reply.status = ReaderStatus::BadAnswer;
        reply.errorText = Scrub("user-info: " + problem);
    }
    return reply;
}

CReaderReply<std::vector<CReaderSubscription>> CReaderClient::Subscriptions() {
    using Value = std::vector<CReaderSubscription>;
    CAnswer answer = Get("subscription/list", "subscription/list", {{"output", "json"}});
    if (!answer.Ok()) {
        return Fail<Value>(answer);
    }
    CReaderReply<Value> reply;
    reply.httpStatus = answer.httpStatus;
    std::string problem;
    if (std::optional<Value> list = ParseSubscriptions(answer.body, problem)) {
        reply.value = std::move(*list);
    } else {
        reply.status = ReaderStatus::BadAnswer;
        reply.errorText = Scrub("subscription/list: " + problem);
    }
    return reply;
}

CReaderReply<std::vector<CReaderTag>> CReaderClient::Tags() {
    using Value = std::vector<CReaderTag>;
    CAnswer answer = Get("tag/list", "tag/list", {{"output", "json"}});
    if (!answer.Ok()) {
        return Fail<Value>(answer);
    }
    CReaderReply<Value> reply;
    reply.httpStatus = answer.httpStatus;
    std::string problem;
    if (std::optional<Value> list = ParseTags(answer.body, problem)) {
        reply.value = std::move(*list);
    } else {
        reply.status = ReaderStatus::BadAnswer;
        reply.errorText = Scrub("tag/list: " + problem);
    }
    return reply;
}

// The shared end of the four subscription changes. The HTTP status alone decides success; the body
// is not read.
CReaderResult CReaderClient::SubscriptionEdit(const std::string& what, const CForm& form) {
    CAnswer answer = PostWithToken(what, "subscription/edit", {}, form);
    if (!answer.Ok()) {
        return Fail<std::monostate>(answer);
    }
    CReaderResult reply;
    reply.httpStatus = answer.httpStatus;
    return reply;
}

CReaderResult CReaderClient::Subscribe(std::string_view feedUrl, std::string_view title,
                                       std::string_view label) {
    // The stream id of a feed is "feed/" followed by its address, so feedUrl must come without
    // that prefix. Unsubscribe and the edits below take the finished stream id instead.
    CForm form = {{"ac", "subscribe"}, {"s", "feed/" + std::string(feedUrl)}};
    if (!title.empty()) {
        form.emplace_back("t", std::string(title));
    }
    if (!label.empty()) {
        form.emplace_back("a", LabelStream(label));
    }
    return SubscriptionEdit("subscription/edit subscribe", form);
}

CReaderResult CReaderClient::Unsubscribe(std::string_view streamId) {
    return SubscriptionEdit("subscription/edit unsubscribe",
                            {{"ac", "unsubscribe"}, {"s", std::string(streamId)}});
}

// The title is sent even when empty, unlike in Subscribe, where an empty one is left out.
CReaderResult CReaderClient::RenameSubscription(std::string_view streamId, std::string_view title) {
    return SubscriptionEdit(
        "subscription/edit rename",
        {{"ac", "edit"}, {"s", std::string(streamId)}, {"t", std::string(title)}});
}

// Adds and removes in one request, so the feed is not left without a label between two calls. An
// empty name leaves its field out.
CReaderResult CReaderClient::MoveSubscription(std::string_view streamId, std::string_view toLabel,
                                              std::string_view fromLabel) {
    CForm form = {{"ac", "edit"}, {"s", std::string(streamId)}};
    if (!toLabel.empty()) {
        form.emplace_back("a", LabelStream(toLabel));
    }
    if (!fromLabel.empty()) {
        form.emplace_back("r", LabelStream(fromLabel));
    }
    return SubscriptionEdit("subscription/edit move", form);
}

CReaderReply<CQuickAddResult> CReaderClient::QuickAdd(std::string_view feedUrl) {
    CAnswer answer = PostWithToken("subscription/quickadd", "subscription/quickadd",
                                   {{"output", "json"}}, {{"quickadd", std::string(feedUrl)}});
    if (!answer.Ok()) {
        return Fail<CQuickAddResult>(answer);
    }
    CReaderReply<CQuickAddResult> reply;
    reply.httpStatus = answer.httpStatus;
    std::string problem;
    bool refused = false;
    if (std::optional<CQuickAddResult> added = ParseQuickAdd(answer.body, problem, refused)) {
        reply.value = std::move(*added);
    } else {
        // The parser tells a readable answer in which the server declines the feed from one it
        // cannot make sense of; the first is the server's decision, the second a broken answer.
        reply.status = refused ? ReaderStatus::ServerError : ReaderStatus::BadAnswer;
        reply.errorText = Scrub("subscription/quickadd: " + problem);
    }
    return reply;
}

CReaderResult CReaderClient::RenameLabel(std::string_view from, std::string_view to) {
    CAnswer answer = PostWithToken("rename-tag", "rename-tag", {},
                                   {{"s", LabelStream(from)}, {"dest", LabelStream(to)}});
    if (!answer.Ok()) {
        return Fail<std::monostate>(answer);
    }
    CReaderResult reply;
    reply.httpStatus = answer.httpStatus;
    return reply;
}

namespace {

// The query fields of a stream read, after output=json.
std::vector<std::pair<std::string, std::string>> StreamQueryFields(const CStreamQuery& query) {
    // A count of 0 or less is raised to 1, so the server always gets a positive page size. The
    // fields below are added only when set; a time of 0 means no limit on that side.
    std::vector<std::pair<std::string, std::string>> fields = {
        {"output", "json"}, {"n", std::to_string(std::max(query.count, 1))}};
    if (!query.excludeTarget.empty()) {
        fields.emplace_back("xt", query.excludeTarget);
    }
    if (!query.includeTarget.empty()) {
        fields.emplace_back("it", query.includeTarget);
    }
    if (query.oldestTime > 0) {
        fields.emplace_back("ot", std::to_string(query.oldestTime));
    }
    if (query.newestTime > 0) {
        fields.emplace_back("nt", std::to_string(query.newestTime));
    }
    if (query.oldestFirst) {
        fields.emplace_back("r", "o");
    }
    if (!query.continuation.empty()) {
        fields.emplace_back("c", query.continuation);
    }
    return fields;
}

}  // namespace

CReaderReply<CReaderItemPage> CReaderClient::StreamContents(const CStreamQuery& query) {
    // The stream id is part of the path here, whereas ItemIds sends it as a query field.
    CAnswer answer = Get("stream/contents", "stream/contents/" + StreamPath(query.streamId),
                         StreamQueryFields(query));
    if (!answer.Ok()) {
        return Fail<CReaderItemPage>(answer);
    }
    CReaderReply<CReaderItemPage> reply;
    reply.httpStatus = answer.httpStatus;
    std::string problem;
    if (std::optional<CReaderItemPage> page = ParseItemPage(answer.body, problem)) {
        reply.value = std::move(*page);
    } else {
        reply.status = ReaderStatus::BadAnswer;
        reply.errorText = Scrub("stream/contents: " + problem);
    }
    return reply;
}

CReaderReply<CReaderIdPage> CReaderClient::ItemIds(const CStreamQuery& query) {
    CForm fields = StreamQueryFields(query);
    fields.emplace_back("s", query.streamId);
    CAnswer answer = Get("stream/items/ids", "stream/items/ids", fields);
    if (!answer.Ok()) {
        return Fail<CReaderIdPage>(answer);
    }
    CReaderReply<CReaderIdPage> reply;
    reply.httpStatus = answer.httpStatus;
    std::string problem;
    if (std::optional<CReaderIdPage> page = ParseIdPage(answer.body, problem)) {
        reply.value = std::move(*page);
    } else {
        reply.status = ReaderStatus::BadAnswer;
        reply.errorText = Scrub("stream/items/ids: " + problem);
    }
    return reply;
}

CReaderReply<CReaderItemPage> CReaderClient::ItemContents(const std::vector<std::string>& ids) {
    CReaderReply<CReaderItemPage> reply;
    // No request for an empty list: the reply returns as constructed, with no items and an HTTP
    // status of 0.
    if (ids.empty()) {
        return reply;
    }
    CForm form;
    form.reserve(ids.size());
    for (const std::string& id : ids) {
        form.emplace_back("i", CanonicalItemId(id));
    }
    CAnswer answer =
        Post("stream/items/contents", "stream/items/contents", {{"output", "json"}}, form);
    if (!answer.Ok()) {
        return Fail<CReaderItemPage>(answer);
    }
    reply.httpStatus = answer.httpStatus;
    std::string problem;
    if (std::optional<CReaderItemPage> page = ParseItemPage(answer.body, problem)) {
        reply.value = std::move(*page);
    } else {
        reply.status = ReaderStatus::BadAnswer;
        reply.errorText = Scrub("stream/items/contents: " + problem);
    }
    return reply;
}

// Works through ids in order and stops at the first batch that fails. With 600 ids and batches of
// 250 the calls end at 250, 500 and 600; if the third fails, value stays 500 and the caller goes
// on from ids[500].
CReaderReply<size_t> CReaderClient::EditTag(const std::vector<std::string>& ids,
                                            std::string_view add, std::string_view remove) {
    CReaderReply<size_t> reply;
    if (add.empty() && remove.empty()) {
        return reply;  // nothing to change
    }
    // At least 1, since a batch of 0 would never move start forward and the loop would not end.
    size_t batch = std::max<size_t>(options.editBatch, 1);
    for (size_t start = 0; start < ids.size(); start += batch) {
        CForm form;
        // The states are repeated in each batch because every call stands alone on the server.
        if (!add.empty()) {
            form.emplace_back("a", std::string(add));
        }
        if (!remove.empty()) {
            form.emplace_back("r", std::string(remove));
        }
        size_t end = std::min(ids.size(), start + batch);
        for (size_t i = start; i < end; ++i) {
            form.emplace_back("i", CanonicalItemId(ids[i]));
        }
        CAnswer answer = PostWithToken("edit-tag", "edit-tag", {}, form);
        reply.httpStatus = answer.httpStatus;
        if (!answer.Ok()) {
            reply.status = answer.status;
            reply.errorText = answer.errorText;
            return reply;
        }
        // Set after the batch went through, so value is both the count of ids done and the index
        // of the next one.
        reply.value = end;
    }
    return reply;
}

CReaderReply<size_t> CReaderClient::SetRead(const std::vector<std::string>& ids, bool read) {
    // Marking unread is taking the items out of the read state, so one call serves both
    // directions.
    return read ? EditTag(ids, kReadState, {}) : EditTag(ids, {}, kReadState);
}

CReaderReply<size_t> CReaderClient::SetStarred(const std::vector<std::string>& ids, bool starred) {
    return starred ? EditTag(ids, kStarredState, {}) : EditTag(ids, {}, kStarredState);
}

CReaderResult CReaderClient::MarkAllAsRead(std::string_view streamId, int64_t olderThanUsec) {
    CForm form = {{"s", std::string(streamId)}};
    // Without a positive time the field is left out, which leaves the limit to the server.
    if (olderThanUsec > 0) {
        form.emplace_back("ts", std::to_string(olderThanUsec));
    }
    CAnswer answer = PostWithToken("mark-all-as-read", "mark-all-as-read", {}, form);
    if (!answer.Ok()) {
        return Fail<std::monostate>(answer);
    }
    CReaderResult reply;
    reply.httpStatus = answer.httpStatus;
    return reply;
}

}  // namespace vantrel
