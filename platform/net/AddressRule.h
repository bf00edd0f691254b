#pragma once

// The one rule for addresses that come from the network (a server's reply, a page, a redirect):
// what the program fetches, where a fetch may be redirected, and what it hands to the desktop's
// opener. Every fetch and every hand-off of content the program did not write asks here.
//
// Fetched: absolute http and https addresses with a host; the scheme in any letter case, user
// info allowed ("https://user:pw@host/" is fetched as written). Refused: every other scheme
// (file, ftp, sftp, smb, mailto, data, blob, about, view-source, javascript, custom schemes),
// blank and relative addresses ("page.php", "/page.php", "//host/page.php").
//
// Redirects: a fetch that starts at an https address follows redirects to https addresses only,
// so an https site never falls back to plain http; one that starts at http follows them to
// http and https. The target must be fetchable as above.
//
// Handed to the desktop: http and https addresses as fetched, unchanged (user info included);
// mailto addresses in their safe form (see safeMailto: checked recipients, encoded again). Everything else is refused, with the
// same refusals as for fetching.

#include <QString>
#include <QUrl>

namespace AddressRule {

// The schemes fetched, as libcurl's protocol list.
inline constexpr char kFetchSchemes[] = "http,https";

bool isFetchable(const QUrl& url);
// The text parsed as QUrl does by default (tolerant of unescaped blanks).
bool isFetchable(const QString& url);

// libcurl's protocol list for the redirects of a fetch that starts at startUrl: "https" for
// an https address, kFetchSchemes otherwise.
const char* redirectSchemes(const QString& startUrl);
// Whether a fetch that started at startUrl may follow a redirect to target.
bool followsRedirect(const QString& startUrl, const QString& target);

// A mailto address reduced to what RFC 6068 calls safe: its recipients and its "subject" and
// "body" fields, in their order. Every other field (to, cc, bcc, attach, attachment,
// in-reply-to, ...) and any fragment are dropped; field names are compared after
// percent-decoding and without regard to letter case ("%61ttach", "SUBJECT"), and kept as given.
//
// Recipients are the address part split at its literal commas, each percent-decoded once (as
// UTF-8) with blanks around it dropped; each must be local@domain (RFC 5322: the local part a
// dot-atom or a quoted string, the domain a host name or a bracketed literal) holding no control
// character. There may be none ("mailto:?subject=Hi"). They are handed over encoded again: all
// but letters, digits, "-._~" and "!$'()*+;:" percent-encoded, so ',', '?', '&', '#', '/', '%'
// and an '@' of the local part cannot read as separators ("a%3Fattach=x@host" stays one
// address). Field values are decoded and encoded again the same way ('/', '?', ',' and '@' kept
// as a query allows): a subject loses every control character, a body every one but tab and
// its line breaks, each of which becomes CR LF (%0D%0A).
//
// Empty for anything that is not a valid mailto address without an authority ("mailto://host"
// is not one), and for any recipient that fails the rule above: the address is not opened at
// all rather than opened with fewer recipients.
QUrl safeMailto(const QUrl& url);

// What is handed to the desktop for url: the http or https address itself, the safe form of a
// mailto address, or an empty QUrl when nothing may be handed over.
QUrl forDesktop(const QUrl& url);

} // namespace AddressRule
