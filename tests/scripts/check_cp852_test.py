#!/usr/bin/env python3
"""scripts/check_cp852.py on small trees: a literal with Polish letters that
reaches the screen without pl() fails naming its place, also when it is first
wrapped in std::string(...) or written with say(); converted literals, tables
and comments pass."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check_cp852.py")


def run(code, where="src/fk/out.cpp"):
    with tempfile.TemporaryDirectory() as root:
        path = os.path.join(root, where)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(code)
        p = subprocess.run([sys.executable, SCRIPT, "--root", root], capture_output=True, text=True)
        return p.returncode, p.stdout


class CheckCp852(unittest.TestCase):
    def test_raw_literals_on_their_way_to_the_screen_fail(self):
        for code, where in [
            ('ui::KOMENT(std::string("Trwa aktualizacja zbiorów KSO") + x);', None),
            ('c.say(5, 48, "Brak daty księgowania !");', None),
            ('MYALERT("Błąd;" "zapisu");', None),
            ('run_menu("KONTROLA ZBIORÓW", build);', None),
            ('key_line("Strzałki Enter Esc");', None),
            ('set(Value("Zbiór"));', None),
            ('c.say(1, 1, "Zbiór");', "tools/fkbooks/out.cpp"),
            ('c.say(1, 1, "Zbiór");', "app/out.cpp"),
        ]:
            with self.subTest(code=code, where=where):
                where = where or "src/fk/out.cpp"
                rc, out = run("void f() {\n  " + code + "\n}\n", where)
                self.assertEqual(rc, 1, out)
                self.assertIn(where + ":2:", out)

    def test_what_passes(self):
        for code, where in [
            ('ui::KOMENT(xb::pl("Trwa aktualizacja zbiorów KSO") + x);', None),
            ('c.say(5, 48, xb::pl(std::string("Brak daty księgowania !")));', None),
            ('MYALERT(xb::pl("Błąd; (zapisu);" "pliku"));', None),
            ('const char* kTitle = "Zbiór";  // converted where it is shown', None),
            ('// c.say(1, 1, "Zbiór");', None),
            ('c.say(1, 1, "Zbior");', None),
            ('return utf8_to_cp852("Zbiór");', "src/xbase/cp852.cpp"),
        ]:
            with self.subTest(code=code):
                self.assertEqual(run("void f() {\n  " + code + "\n}\n", where or "src/fk/out.cpp"), (0, ""))


if __name__ == "__main__":
    unittest.main()
