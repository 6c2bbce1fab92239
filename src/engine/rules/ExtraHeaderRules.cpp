// Rules on the mailer and list headers, walked after HeaderRules. Rows 0 to
// 14 lower the score (ordinary mail programs, list return paths,
// well-formed references); the rest raise it (bulk mailers, urgent
// priorities).

#include "engine/rules/RuleTypes.h"

namespace qnf {

const HeaderRule ExtraHeaderRules[] = {
    /*  0 */ {"X-Mailer", R"~(Internet Mail Service \([\d\.]+\))~", -0.133f, 0},
    /*  1 */ {"References", R"~(^(<(?:[a-zA-Z0-9.!\#\$%&'*\+\/=?\^_{}|~-]+|\".+\")\@(?:[a-zA-Z0-9.-]+|\[\d{1,3}(?:\.\d{1,3}){3}\])>\s*)+$)~", -0.522f, 0},
    /*  2 */ {"X-Mailer", R"~(^NMS FormMail\.pl.*v\d)~", -10.0f, 0},
    // List return path of the portal groups service.
    /*  3 */ {"X-eGroups-Return", R"~(^sentto-[^@\s]{1,100}\@returns\.groups\.yahoo\.com$)~", -0.506f, 0},
    /*  4 */ {"X-Mailer", R"~(^Mozilla 4\.\d{2} \[[a-z]{2}\])~", -0.143f, 0},
    /*  5 */ {"User-Agent", R"~(^Microsoft[ -]Outlook[ -]Express[ -]Macintosh[ -]Edition)~", -0.605f, 0},
    /*  6 */ {"User-Agent", R"~(^Microsoft-Entourage\/\d{1,2}(?:\.\d){1,2}\.\d{4}$)~", -0.3f, 0},
    /*  7 */ {"User-Agent", R"~(^KMail\/1\.\d\.\d+$)~", -2.863f, 0},
    /*  8 */ {"User-Agent", R"~(^Internet Messaging Program \(IMP\) [34]\.\d)~", -0.897f, 0},
    /*  9 */ {"X-Mailer", R"~(^T-Online (?:e|Web)Mail \d\.\d+$)~", -0.754f, 0},
    /* 10 */ {"X-Mailer", R"~(^Apple Mail \(\d\.\d+\)$)~", -1.78f, 0},
    /* 11 */ {"User-Agent", R"~(^Gnus\/\d\.\d+ )~", -1.0f, 0},
    /* 12 */ {"X-Mailer", R"~(^Gnus v\d(?:\.\d+){1,2}\/X?Emacs \d+\.\d+)~", -1.0f, 0},
    /* 13 */ {"User-Agent", R"~(^Mutt\/\d(?:\.\d+){1,4})~", -1.176f, 0},
    /* 14 */ {"User-Agent", R"~(^Mozilla\/5\.\d+ \(.*\) Gecko\/\d{8}(?: |$))~", -0.601f, 0},
    /* 15 */ {"X-Mailer", R"~(^[A-Fa-f0-9\.]{48,}$)~", 1.591f, 0},
    /* 16 */ {"X-Priority", R"~(^1)~", 0.446f, 0},
    /* 17 */ {"X-Msmail-Priority", R"~(^High)~", 0.429f, 0},
    /* 18 */ {"X-Mailer", R"~(eGroups Message Poster)~", 1.045f, 0},
    /* 19 */ {"X-Mailer", R"~(^[A-Za-z0-9\._]{16,}$)~", 1.146f, 0},
    /* 20 */ {"X-Mailer", R"~(Mail Bomber)~", 1.0f, 0},
    /* 21 */ {"X-Mailer", R"~(jpfree Group Mail Express)~", 3.005f, 0},
    /* 22 */ {"X-Mailer", R"~(Group Mail)~", 1.839f, 0},
    /* 23 */ {"X-Mailer", R"~(2\.0-b55-VC_IPA)~", 2.975f, 0},
    /* 24 */ {"X-Mailer", R"~(GRMessageQueue)~", 1.0f, 0},
    /* 25 */ {"X-Mailer", R"~(Out[Ll]ook Express 3\.14159)~", 2.351f, 0},
    /* 26 */ {"X-Mailer", R"~(StormPost)~", 2.795f, 0},
    // A bulk mailer's signature; the author's name is a neutral stand-in.
    /* 27 */ {"X-Mailer", R"~(JiXing .{0,30}Design By Zhang San)~", 2.735f, 0},
    /* 28 */ {"X-Mailer", R"~(^X-Mailer: )~", 2.735f, 0},
    /* 29 */ {"X-Mailer", R"~(CurrentMailer\~)~", 1.0f, 0},
    /* 30 */ {"X-Mailer", R"~(MMailer v3\.0)~", 2.726f, 0},
    /* 31 */ {"X-Mailer", R"~(^Microsoft Outlook Express \d(?:\.\d+){3} \w+$)~", 3.072f, 0},
    /* 32 */ {"X-Mailer", R"~(EVAMAIL)~", 2.645f, 0},
    /* 33 */ {"X-Mailer", R"~(^: )~", 0.542f, 0},
    /* 34 */ {"X-Mailer", R"~(Yam Mailer v1\.0)~", 1.0f, 0},
    // A bulk mailer's signature; the author's name is a neutral stand-in.
    /* 35 */ {"X-Mailer", R"~(made from John Doe)~", 1.0f, 0},
    /* 36 */ {"X-Mailer", R"~(Seednet custom enewsletter)~", 1.0f, 0},
    /* 37 */ {"X-Mailer", R"~(EPaper Boy)~", 1.0f, 0},
    /* 38 */ {"X-Mailer", R"~(PowerCampaign)~", 1.0f, 0},
    // A bulk mailer's signature; the author's name is a neutral stand-in.
    /* 39 */ {"X-Mailer", R"~(Mailer by Richard Roe)~", 1.0f, 0},
    /* 40 */ {"X-Mailer", R"~(\Qcharset(89)\E)~", 1.0f, 0},
    /* 41 */ {"X-Mailer", R"~(Caretop 2604)~", 1.0f, 0},
    // A bulk mailer's signature; the maker's name is a neutral stand-in.
    /* 42 */ {"X-Mailer", R"~(Opt-In Lightning By Example Software)~", 1.0f, 0},
    /* 43 */ {"X-Mailer", R"~(eBizmailer3\.0)~", 1.0f, 0},
    /* 44 */ {"X-Mailer", R"~(Campaign Blaster)~", 1.0f, 0},
    /* 45 */ {"X-Mailer", R"~(^outlook$)~", 1.0f, 0},
    /* 46 */ {"X-Mailer", R"~(Uproar Mass Mailer)~", 1.0f, 0},
    /* 47 */ {"X-Mailer", R"~(Produced By Microsoft Outlook Expresso v602.00DTP)~", 2.0f, 0},
    /* 48 */ {"X-Mailer", R"~(UnityMail)~", 2.0f, 0},
    /* 49 */ {"X-Mailer", R"~(MailXCollector)~", 5.0f, 0},
    {nullptr, nullptr, 0.0f, 0},  // end row
};

static_assert(sizeof(ExtraHeaderRules) / sizeof(ExtraHeaderRules[0]) == kExtraHeaderRulesRowCount + 1,
              "ExtraHeaderRules: one entry per row plus the end row");

}  // namespace qnf
