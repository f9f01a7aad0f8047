/*
 * Implementation of the front-end test helpers.
 */
#include <stdio.h>

#include "front_support.h"

std::string compact_messages(const vf_diag &d)
{
    std::string out;
    for (const vf_msg &m : d.msgs) {
        char head[64];
        snprintf(head, sizeof head, "%c-%d (%d,%d) ", m.kind, m.number, m.line, m.col);
        out += head + m.text + "\n";
    }
    return out;
}

parsed parse_source(const std::string &text, int wrap, const vf_reader *rd)
{
    std::string src = wrap ? "model M\n" + text + "\nend-model\n" : text;
    vf_diag d;
    vf_unit u;
    parsed p;
    p.rc = vf_parse_text("t.vrl", src.data(), src.size(), rd, &d, &u);
    if (u.ast->root) {
        p.tree = vf_dump(u.ast->root, 0);
        if (wrap && p.tree.compare(0, 9, "(model M ") == 0)
            p.tree = p.tree.substr(9, p.tree.size() - 10);
        else if (wrap && p.tree == "(model M)")
            p.tree = "";
    }
    p.messages = compact_messages(d);
    vf_unit_free(&u);
    return p;
}
