#!/usr/bin/env python3
"""scripts/check_file_seam.py on small trees: a file call beside plat::fs()
fails naming its place, unless it says why it must stay; methods of the same
name and src/platform itself pass."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check_file_seam.py")


def run(code, where="src/reports/out.cpp"):
    with tempfile.TemporaryDirectory() as root:
        path = os.path.join(root, where)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(code)
        p = subprocess.run([sys.executable, SCRIPT, "--root", root], capture_output=True, text=True)
        return p.returncode, p.stdout


class CheckFileSeam(unittest.TestCase):
    def test_calls_beside_the_seam_fail(self):
        for code in ['int fd = ::open(p, O_WRONLY | O_CREAT, 0644);', 'std::ofstream out(p);',
                     'FILE* f = fopen(p, "w");', '::write(fd, b, n);', 'std::rename(a, b);', 'unlink(p);']:
            with self.subTest(code=code):
                rc, out = run("void f() {\n  " + code + "\n}\n")
                self.assertEqual(rc, 1, out)
                self.assertIn("src/reports/out.cpp:2:", out)

    def test_what_passes(self):
        for code, where in [
            ("void f() { plat::fs().open(p, plat::OpenMode::kCreate, &f); table.open(); w.write(x); }", None),
            ("// outside plat::fs(): the child's pipe.\nvoid f() { ::write(fd, b, n); }", None),
            ("void f() { ::write(fd, b, n); }  // outside plat::fs(): the terminal", None),
            ("void f() { ::open(p, O_RDONLY); }", "src/platform/posix_fs.cpp"),
            ('void f() { log("fopen(x) failed"); }', None),
        ]:
            with self.subTest(code=code):
                self.assertEqual(run(code, where or "src/reports/out.cpp"), (0, ""))


if __name__ == "__main__":
    unittest.main()
