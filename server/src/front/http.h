#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

// The request and answer every route handler sees, whatever serves the connection. Member
// names follow the common style of C++ HTTP servers, so a handler reads the same on any of
// them.
namespace pelumo::http {

struct CaseInsensitiveLess
{
    bool operator()(const std::string& a, const std::string& b) const;
};

using Headers = std::multimap<std::string, std::string, CaseInsensitiveLess>;
using Params = std::multimap<std::string, std::string>;
// Byte ranges of a Range header: first and last byte, -1 where one is left open.
using Ranges = std::vector<std::pair<ssize_t, ssize_t>>;

struct Request
{
    std::string method;
    std::string path; // decoded, without the query
    Headers headers;
    // The query's variables, and a form body's.
    Params params;
    std::string body;
    // The client: the socket's peer, or the address a trusted proxy forwarded.
    std::string remote_addr;
    Ranges ranges;
    // The groups of the route's pattern that took this path.
    std::smatch matches;

    [[nodiscard]] bool has_header(const std::string& name) const;
    // The first value of a field; empty when it is missing.
    [[nodiscard]] std::string get_header_value(const std::string& name) const;
    [[nodiscard]] bool has_param(const std::string& name) const;
    [[nodiscard]] std::string get_param_value(const std::string& name) const;
    [[nodiscard]] std::size_t get_param_value_count(const std::string& name) const;
    [[nodiscard]] bool is_multipart_form_data() const;
};

// Where a streamed answer writes; write() is false once the client is gone.
class DataSink
{
public:
    std::function<bool(const char* data, std::size_t size)> write;
};

// Fills a streamed answer: `length` bytes from `offset` of the whole, at least one per call;
// false ends the answer early.
using ContentProvider = std::function<bool(std::size_t offset, std::size_t length, DataSink& sink)>;

struct Response
{
    int status = -1;
    Headers headers;
    std::string body;
    // Set with set_content_provider: the body's size and the function that streams it.
    std::size_t content_length = 0;
    ContentProvider content_provider;

    void set_header(const std::string& name, const std::string& value);
    [[nodiscard]] bool has_header(const std::string& name) const;
    void set_content(const char* data, std::size_t size, const std::string& contentType);
    void set_content(std::string text, const std::string& contentType);
    void set_content_provider(
        std::size_t length, const std::string& contentType, ContentProvider provider);
};

// One part of a multipart body, as its head names it.
struct MultipartFormData
{
    std::string name;
    std::string filename;
    std::string content_type;
};

using MultipartHeader = std::function<bool(const MultipartFormData& part)>;
using ContentReceiver = std::function<bool(const char* data, std::size_t size)>;

// Takes a request body as it arrives, for a route that streams it (an upload): no thread
// waits for the next piece.
class BodyReceiver
{
public:
    virtual ~BodyReceiver() = default;
    // A piece of the body; false when no more is wanted.
    virtual bool receive(const char* data, std::size_t size) = 0;
    // After the whole body (complete) or after it stopped early; fills the answer.
    virtual void finish(bool complete, Response& res) = 0;
};

using Handler = std::function<void(const Request& req, Response& res)>;
// Answers from memory alone, waiting on nothing, since it runs where connections are served;
// false, with res untouched, when the request needs its route's handler after all.
using QuickHandler = std::function<bool(const Request& req, Response& res)>;
// For a route that streams its body: the receiver of it, or nothing with the answer in res.
using StreamingHandler
    = std::function<std::unique_ptr<BodyReceiver>(const Request& req, Response& res)>;

} // namespace pelumo::http
