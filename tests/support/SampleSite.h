/*
 * Pairs one fixed path with one fixed HTML page and registers a GET handler that answers that path
 * with the page, so a LocalHttpServer shows it at server.url(kNoticePath).
 */
#pragma once

// A stand-in for the maker's notice page, for the README's pictures: written for them, saying
// so on the page, and served from 127.0.0.1 by the screenshot tools.

#include "LocalHttpServer.h"

namespace SampleSite {

// Callers build the page's address from this same constant with url(), so the route registered
// below and the address a client loads cannot drift apart.
inline constexpr char kNoticePath[] = "/apps/harrowfinch/warning.php";

// A raw string literal: the HTML keeps its quotes and line breaks as written, and the page carries
// its own stylesheet, so serving it needs no second path on the server.
inline constexpr char kNoticePage[] = R"(<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>Harrowfinch notices (sample)</title>
<style>
body { margin: 0; font: 13px/1.5 sans-serif; color: #2e2a26; background: #f7f4ef; }
header { background: #c4622d; color: #fff; padding: 14px 24px 12px; }
header h1 { margin: 0; font-size: 20px; font-weight: bold; }
header p { margin: 2px 0 0; font-size: 12px; }
.sample { margin: 14px 24px 4px; padding: 6px 10px; border: 1px dashed #a88a2c; background: #fff6d2;
          font-size: 12px; }
main { padding: 0 24px 16px; }
section { background: #fff; border: 1px solid #e2dacd; border-radius: 5px; padding: 10px 14px;
          margin-top: 10px; }
h2 { margin: 0 0 4px; font-size: 15px; color: #8c3f16; }
section p { margin: 4px 0; }
code { background: #f1ece3; padding: 0 3px; }
</style></head>
<body>
<header><h1>Harrowfinch notices</h1><p>What is new, and tips for using the program</p></header>
<div class="sample"><b>Sample page.</b> Written for the pictures in the README and served from this
computer; the program shows the maker's own notice page here.</div>
<main>
<section><h2>Welcome</h2>
<p>This page is where notices about Harrowfinch appear: new versions, changes to the Facebook
platform that concern your application, and planned maintenance.</p></section>
<section><h2>Your application's ID and secret</h2>
<p>Start the program with <code>--settings</code> to enter them once; they are kept in the
settings file <code>harrowfinch.ini</code>.</p></section>
<section><h2>Which version do I have?</h2>
<p>The window's title says it, and so does the About box (<code>--about</code>).</p></section>
</main>
</body></html>
)";

// Serves the notice page on `server` (before it starts).
inline void serveNotice(LocalHttpServer& server)
{
    // The lambda captures nothing and kNoticePage has static storage, so the handler stays valid
    // for the server's whole life wherever serveNotice was called from.
    server.server().Get(kNoticePath, [](const httplib::Request&, httplib::Response& res) {
        // The array converts to a string that ends at its terminating null; the content type's
        // charset agrees with the page's own meta tag.
        res.set_content(kNoticePage, "text/html; charset=utf-8");
    });
}

} // namespace SampleSite
