#pragma once

#include <curl/curl.h>

// The functions of libcurl that an upload calls, looked up when the first upload starts
// rather than linked: the library and the score of libraries it pulls in (TLS, Kerberos,
// LDAP, SSH, ...) stay out of the process until then, off the way to the first frame.
struct CurlLibrary
{
    decltype(&curl_easy_init) easy_init;
    decltype(&curl_easy_cleanup) easy_cleanup;
    decltype(&curl_easy_setopt) easy_setopt;
    decltype(&curl_easy_getinfo) easy_getinfo;
    decltype(&curl_easy_strerror) easy_strerror;
    decltype(&curl_mime_init) mime_init;
    decltype(&curl_mime_free) mime_free;
    decltype(&curl_mime_addpart) mime_addpart;
    decltype(&curl_mime_name) mime_name;
    decltype(&curl_mime_filename) mime_filename;
    decltype(&curl_mime_type) mime_type;
    decltype(&curl_mime_data) mime_data;
    decltype(&curl_mime_data_cb) mime_data_cb;
    decltype(&curl_slist_append) slist_append;
    decltype(&curl_slist_free_all) slist_free_all;
    decltype(&curl_multi_init) multi_init;
    decltype(&curl_multi_cleanup) multi_cleanup;
    decltype(&curl_multi_add_handle) multi_add_handle;
    decltype(&curl_multi_remove_handle) multi_remove_handle;
    decltype(&curl_multi_perform) multi_perform;
    decltype(&curl_multi_poll) multi_poll;
    decltype(&curl_multi_wakeup) multi_wakeup;
    decltype(&curl_multi_info_read) multi_info_read;
};

// The library, loaded and initialised once per process, from any thread; null when it
// cannot be loaded or started. It reads a library from disk: never call it on the event
// thread.
[[nodiscard]] const CurlLibrary* curlLibrary();
