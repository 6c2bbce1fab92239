// Rules on the body text as received, mark-up included: scripts, forms,
// frames, styling, tracking images, suspicious links and the hosts of
// bulk-mail services. The negative rows come first.

#include "engine/rules/RuleTypes.h"

namespace qnf {

const BodyRule BodyRules[] = {
    /*   0 */ {R"~(<!-- \S{1,20}begin egp html banner)~", -3.052f},
    // Links and images served from the large web-mail and portal providers.
    /*   1 */ {R"~((?:src|href)[3D=\s\"']*http://\S{1,99}\.(?:hotmail\.com|yahoo\.com|msn\.com|aol\.com))~", -10.0f},
    /*   2 */ {R"~(remove.{1,15}subject)~", 1.0f},
    /*   3 */ {R"~(\w.{0,40}subject.{1,15}remove)~", 1.0f},
    /*   4 */ {R"~(reply.{1,15}remove.{1,15}subject)~", 0.525f},
    /*   5 */ {R"~(\bon(?:Blur|Change|Focus|Error|Key(?:Press|Down|Up)|Mouse(?:Down|Up|Over|Move|Out)|Resize|Move|Scroll|Stop|Click)[\s=3d\"\']*)~", 1.0f},
    /*   6 */ {R"~(charCodeAt|fromCharCode)~", 1.0f},
    /*   7 */ {R"~(CHANGE EMAIL ADDRESS IN ACTION OF FORM)~", 1.0f},
    /*   8 */ {R"~(return validate_form)~", 1.69f},
    /*   9 */ {R"~(action=\"\&\#\d+;\&\#\d+;\&\#\d+;\&\#\d+;)~", 1.0f},
    /*  10 */ {R"~(<input name=.{0,5}submit.{0,99} Submit By E-Mail )~", 1.0f},
    /*  11 */ {R"~([^\s>]<!--.{0,12}?-->[^\s<])~", 2.083f},
    /*  12 */ {R"~(<[^>]+onMouseOver=[^>]+window.status=)~", 1.0f},
    /*  13 */ {R"~(\s+href=[\'\"]?www\.)~", 1.275f},
    /*  14 */ {R"~((?:<script>.{0,200}|<[^>]+)window\.open\s*\()~", 1.112f},
    /*  15 */ {R"~((?:<script>.{0,200}|<[^>]+)\.blur\s*\(\s*\))~", 1.023f},
    /*  16 */ {R"~(Below is the result of your feedback form)~", 2.786f},
    /*  17 */ {R"~(click here.{0,100}<\/a>)~", 2.0f},
    /*  18 */ {R"~(mailto:.{0,50}click.{0,50}remove)~", 1.5f},
    /*  19 */ {R"~(=[3D=\s\"\']*mailto:)~", 0.203f},
    /*  20 */ {R"~(action=[3D=\s\"\']*mailto:)~", 1.218f},
    /*  21 */ {R"~(font=3E)~", 1.038f},
    /*  22 */ {R"~(FrontPage.Editor)~", 0.412f},
    /*  23 */ {R"~(<input name=.{0,5}submit.{0,99} Submit By E-Mail )~", 1.0f},
    /*  24 */ {R"~(http:.{0,50}action=remove)~", 2.0f},
    /*  25 */ {R"~(https?\:\/\/\d{7,})~", 2.109f},
    /*  26 */ {R"~(https?\:\/\/\d+\.\d+\.\d+\.\d+)~", 1.283f},
    /*  27 */ {R"~(https?\:\/\/[^\s\/]{1,99}\@)~", 1.526f},
    /*  28 */ {R"~(https?://\S{1,99}=[-_\+a-z0-9\.]+\@[-_\+a-z0-9\.]+\.[-_\+a-z0-9]{2,3})~", 2.0f},
    /*  29 */ {R"~(https?\:\/\/[^\/\s]*%[0-9a-fA-F][0-9a-fA-F])~", 0.718f},
    /*  30 */ {R"~(https?\:\/\/[^\/\s]*[\x00-\x08\x0b\x0c\x0e-\x1f])~", 2.209f},
    // Host names holding words of the adult-content trade.
    /*  31 */ {R"~(https?://[a-z0-9.-]{0,99}(?:sex|porn|xxx|adult|nude|naked|erotic|hardcore|fetish|hentai|horny|slut|whore|milf|pussy|orgy|voyeur|lesbian|playmate|babes|escort|bondage|upskirt|nympho)[a-z0-9-]{0,99}\.)~", 1.382f},
    // A click-through advertising service; neutral stand-in name.
    /*  32 */ {R"~(clickthrough-ads\.example)~", 0.63f},
    /*  33 */ {R"~(https?:\/\/.{1,99}cgi.{1,30}(?:unsubscribe|remove))~", 2.0f},
    /*  34 */ {R"~(https?:\/\/.{1,99}(?!cgi).{0,99}?unsubscribe)~", 2.0f},
    /*  35 */ {R"~(https?:\/\/[^\/]+\/.{0,120}?remove)~", 2.0f},
    /*  36 */ {R"~(mailto:\S{0,99}\?subject=[3D=\s\"']*remove)~", 2.0f},
    /*  37 */ {R"~(mailto:\S{0,99}\?subject=)~", 2.0f},
    /*  38 */ {R"~(mailto:[a-z]{1,50}\d{2,}\@)~", 1.5f},
    /*  39 */ {R"~(mailto:.{0,99}remove)~", 0.203f},
    /*  40 */ {R"~(https?:\/\/(?:zero|one|two|three|four|five|six|seven|eight|nine|ten|eleven|twelve|thirteen|fourteen|fifteen|sixteen|seventeen|eighteen|nineteen|twenty)\.)~", 0.308f},
    /*  41 */ {R"~(href[3D=\s\"']*javascript:)~", 1.0f},
    /*  42 */ {R"~(https?:\/\/[^/:\s]+:\d+)~", 1.187f},
    // An automatic list-removal service; neutral stand-in name.
    /*  43 */ {R"~(autoremove-list\.example)~", 1.0f},
    // A web-hosting service; neutral stand-in name.
    /*  44 */ {R"~(webhosting-service\.example)~", 1.0f},
    // A free web-space service; neutral stand-in name.
    /*  45 */ {R"~(free-webspace\.example)~", 1.0f},
    // A free web-hosting service; neutral stand-in name.
    /*  46 */ {R"~(freehosting-one\.example)~", 0.853f},
    // A free web-hosting service, without its top-level domain; neutral stand-in name.
    /*  47 */ {R"~(freesitehost)~", 1.0f},
    // Redirect hosts of large portals.
    /*  48 */ {R"~(https?:.{0,99}(?:rd\.yahoo\.com|g\.msn\.com))~", 0.404f},
    // An adult-content site; neutral stand-in name.
    /*  49 */ {R"~(adultsite\.example)~", 1.0f},
    // A free web-site service; neutral stand-in name.
    /*  50 */ {R"~(freewebsite\.example)~", 1.0f},
    // A list-removal service; neutral stand-in name.
    /*  51 */ {R"~(removal-list\.example)~", 0.549f},
    // A bulk-mail sender; neutral stand-in name.
    /*  52 */ {R"~(bulksender\.example)~", 1.0f},
    // A bulk-mail advertiser, its dot deliberately unescaped; neutral stand-in name.
    /*  53 */ {R"~(bulkadvertiser.example)~", 1.0f},
    // A legislator's page on a government host; neutral stand-in host and name.
    /*  54 */ {R"~(legislature\.example/members/jdoe)~", 1.0f},
    // A paid-to-click service; neutral stand-in name.
    /*  55 */ {R"~(http://.{0,50}paidtoclick\.example)~", 1.0f},
    /*  56 */ {R"~(href.{0,50}mailto:.{0,50}click.{0,50}remove)~", 3.01f},
    /*  57 */ {R"~(\bclick to.{0,30}remove.{0,50}mailto:)~", 2.1f},
    /*  58 */ {R"~(<body[^<]+bgcolor[=3d"\'\#]+[0-9a-e][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f])~", 1.2f},
    /*  59 */ {R"~(<!-- saved from url=\(\d{4}\))~", 0.2f},
    /*  60 */ {R"~(<body[^<]+onLoad)~", 1.3f},
    /*  61 */ {R"~(https?://.{0,120}remove)~", 1.0f},
    /*  62 */ {R"~(on(?:Blur|Error|KeyDown|KeyUp|Load|MouseOver|Resize|Unload))~", 1.0f},
    /*  63 */ {R"~(<img[^<]{1,99}src[3D=\s\"']*.{0,99}(?:\?|[a-fd]{12,}))~", 1.0f},
    /*  64 */ {R"~(href[3D=\s\"']*http://.{0,150}<img.{0,50}src[3D=\s'\"]*http.{0,150}</a)~", 3.5f},
    /*  65 */ {R"~(<table[^<]{1,99}border[3D=\s\"']*([1-9]))~", 0.406f},
    /*  66 */ {R"~(<script.*?>)~", 1.0f},
    /*  67 */ {R"~(<font(?:[^<]{1,99}size[3D=\s\"']*[2-9]+?))~", 1.0f},
    /*  68 */ {R"~(<font(?:[^<]{1,99}color[3D=\s\"']*\#?[\l\d]{6}))~", 0.212f},
    /*  69 */ {R"~(<i?frame)~", 2.0f},
    /*  70 */ {R"~(<(?:object|embed))~", 3.0f},
    /*  71 */ {R"~([^<][A-Za-z][A-Za-z]+.{1,15}?[\x09\x20]*_{30,})~", 0.105f},
    /*  72 */ {R"~(<title>Untitled.*?</title>)~", 0.5f},
    /*  73 */ {R"~(affiliate\S{0,8}\.(?:cgi|asp|php|jsp|cfm)\?)~", 3.0f},
    /*  74 */ {R"~(<form(?:[^<]{1,99}action[3D=\s\"']*http))~", 2.0f},
    // An affiliate advertising network host, its dots deliberately unescaped; neutral stand-in name.
    /*  75 */ {R"~(track.affiliate-network.example)~", 5.0f},
    {nullptr, 0.0f},  // end row
};

static_assert(sizeof(BodyRules) / sizeof(BodyRules[0]) == kBodyRulesRowCount + 1,
              "BodyRules: one entry per row plus the end row");

}  // namespace qnf
