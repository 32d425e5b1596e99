#pragma once
// The generated PHP file the editor benchmarks work on.

#include <string>

// A PHP file of `lines` lines (UTF-8): classes with methods, comments, strings, every 40th line long
// enough to wrap at the editor's margin, and every 7th class with comments in German and Russian.
inline std::string MakePhp(int lines) {
    std::string s;
    s.reserve(static_cast<std::size_t>(lines) * 42);
    s += "<?php\r\n";
    int n = 1, k = 0;
    while (n < lines) {
        const std::string id = std::to_string(k++);
        const char* body[] = {
            "class WidgetController",
            " extends BaseController {\r\n",
            "    public function runAction",
            "($request, $response) {\r\n",
            "        $total = $request->get('a') + $response->count(); // sum ",
            "\r\n",
            "        $message = \"text value number ",
            " for the current user\";\r\n",
            "        return strlen($message) * $total + ",
            ";\r\n",
            "    }",
            "\r\n",
            "}",
            "\r\n",
        };
        for (int i = 0; i < 14 && n < lines; i += 2, ++n) {
            s += body[i];
            s += (i == 0 || i == 2 || i == 4 || i == 6 || i == 8) ? id : "";
            s += body[i + 1];
        }
        if (n + 1 < lines && k % 7 == 0) {
            s += "    // Gr\xC3\xBC\xC3\x9F"
                 "e an den Benutzer " +
                 id + "\r\n";
            s += "    // \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 " + id + "\r\n";
            n += 2;
        }
        if (n < lines && k % 6 == 0) {
            s += "$long" + id +
                 " = array('alpha', 'beta', 'gamma', 'delta', 'epsilon', 'zeta', 'eta', 'theta', 'iota', "
                 "'kappa', 'lambda');\r\n";
            ++n;
        }
    }
    return s;
}
