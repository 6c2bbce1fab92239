#!/usr/bin/env python3
"""Writes a sample corpus for qnf_classify_bench.

make_corpus.py DIR [--count N] [--seed S]

DIR receives N typical messages of about 5 KB (plain-text mail, HTML
newsletters and HTML offers in a fixed mix) and big_html_1mb.eml, a
newsletter-style HTML body of about 1 MB: tables, styled text, images behind
tracking addresses and thousands of links, the shape of real bulk HTML mail,
without the lines that would end its scoring early. All names and hosts are made up (.test domains).
"""
import argparse
import os
import random

WORDS = ("the a of to and in for on with that this is are was be have from your our we you it as at "
         "by or not can will more about new time year work meeting report team project plan week "
         "update please thanks review notes draft budget schedule customer order price offer "
         "service support account information today tomorrow monday next last first free best "
         "home office garden travel family photos weekend dinner house music book").split()

def sentence(rng, n=None):
    n = n or rng.randint(6, 16)
    words = [rng.choice(WORDS) for _ in range(n)]
    words[0] = words[0].capitalize()
    return " ".join(words) + rng.choice([".", ".", ".", "?", "!"])

def paragraph(rng, sentences=None):
    return " ".join(sentence(rng) for _ in range(sentences or rng.randint(2, 6)))

def wrap(text, width=72):
    lines, line = [], ""
    for word in text.split():
        if line and len(line) + 1 + len(word) > width:
            lines.append(line)
            line = word
        else:
            line = (line + " " + word) if line else word
    if line:
        lines.append(line)
    return lines

def headers(rng, i, subject, content_type, extra=()):
    person = rng.choice(["alice", "carol", "dave", "erin", "frank", "grace"])
    return [
        "From: %s <%s@mail%d.test>" % (person.capitalize(), person, i % 7),
        "To: bob@home.test",
        "Reply-To: %s@mail%d.test" % (person, i % 7),
        "Subject: %s" % subject,
        "Date: Tue, 04 Jun 2024 10:%02d:00 +0000" % (i % 60),
        "Message-Id: <%d.%d@mail%d.test>" % (20240604, i, i % 7),
        "MIME-Version: 1.0",
        "Content-Type: %s" % content_type,
    ] + list(extra)

def plain_message(rng, i, size=5000):
    body = []
    while sum(len(l) + 2 for l in body) < size:
        body += wrap(paragraph(rng)) + [""]
    return headers(rng, i, sentence(rng, 5)[:-1], "text/plain; charset=us-ascii",
                   ["User-Agent: Mailer/1.0"] if i % 3 == 0 else []), body

def html_block(rng, i, spam):
    link = "http://news%d.test/article/%d?ref=mail" % (i % 5, rng.randint(1, 99999))
    if spam and rng.random() < 0.3:
        link = "http://%d.%d.%d.%d/promo/%d" % (rng.randint(1, 223), rng.randint(0, 255),
                                               rng.randint(0, 255), rng.randint(1, 254), rng.randint(1, 999))
    return ('<tr><td style="font-family:Arial,sans-serif;font-size:14px;color:#333333;padding:8px">'
            '<font face="Arial" size="2"><b>%s</b></font><br>%s <a href="%s">%s</a>'
            '<img src="http://img%d.test/track/%d.gif" width="1" height="1"></td></tr>'
            % (sentence(rng, 5), paragraph(rng, 2), link,
               "Read more" if not spam else "Click here", i % 3, rng.randint(1, 10**6)))

def html_body(rng, i, size, spam, footer=True):
    lines = ['<html><head><meta http-equiv="Content-Type" content="text/html; charset=us-ascii">',
             '<style>td { font-family: Arial; } .x { color: #999; }</style></head>',
             '<body bgcolor="#ffffff"><table width="600" cellpadding="0" cellspacing="0" border="0">']
    total = sum(len(l) for l in lines)
    while total < size - 600:
        block = html_block(rng, i, spam)
        for line in wrap(block, 76):
            lines.append(line)
            total += len(line) + 2
    if spam:
        lines.append('<tr><td>Limited time offer: order now and save 50%! &#36;19.95 only.</td></tr>')
    if footer:
        lines.append('<tr><td class="x">You are receiving this newsletter because you subscribed. '
                     'To unsubscribe <a href="http://lists.test/unsubscribe?u=%d">click here</a>.</td></tr>' % i)
    else:
        lines.append('<tr><td class="x">Sent to the members of the garden club.</td></tr>')
    lines.append('</table></body></html>')
    return lines

def html_message(rng, i, size=5000, spam=False, footer=True):
    subject = sentence(rng, 6)[:-1] if not spam else "Special offer for you, save big today"
    return headers(rng, i, subject, "text/html; charset=us-ascii"), html_body(rng, i, size, spam, footer)

def write(path, message):
    head, body = message
    with open(path, "wb") as f:
        f.write(("\r\n".join(head) + "\r\n\r\n" + "\r\n".join(body) + "\r\n").encode("ascii"))

def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("dir")
    parser.add_argument("--count", type=int, default=400)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    os.makedirs(args.dir, exist_ok=True)
    rng = random.Random(args.seed)
    for i in range(args.count):
        kind = i % 4
        if kind < 2:
            message = plain_message(rng, i)
        elif kind == 2:
            message = html_message(rng, i)
        else:
            message = html_message(rng, i, spam=True)
        write(os.path.join(args.dir, "msg%04d.eml" % i), message)
    # The large body is written so that no early stop spares any row: every
    # table row runs over the whole megabyte, the worst case.
    write(os.path.join(args.dir, "big_html_1mb.eml"),
          html_message(rng, 99999, size=1024 * 1024, footer=False))

if __name__ == "__main__":
    main()
