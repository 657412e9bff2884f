"""The source files' layering: no circle of includes among the files (a
header and its source counted as one), the engine includes nothing from the
windows or the entries and no Qt, and the windows nothing from the entries."""
import collections
import os
import re
import sys
import unittest

ROOT = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.getcwd()
LAYERS = ["engine", "ui", "app"]
INCLUDE = re.compile(r'^\s*#\s*include\s+([<"])([^>"]+)[>"]', re.M)


def graph(root):
    """Each file's module (its path without extension) and the modules and
    system headers it includes."""
    edges = collections.defaultdict(set)
    system = collections.defaultdict(set)
    for layer in LAYERS:
        for folder, _, files in os.walk(os.path.join(root, layer)):
            for f in files:
                if not f.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(folder, f)
                module = os.path.splitext(os.path.relpath(path, root))[0]
                with open(path, errors="replace") as text:
                    for kind, name in INCLUDE.findall(text.read()):
                        if kind == "<":
                            system[module].add(name)
                            continue
                        for base in [os.path.join(os.path.dirname(os.path.relpath(path, root)), name)] + [
                            os.path.join(l, name) for l in LAYERS
                        ]:
                            if os.path.exists(os.path.join(root, base)):
                                target = os.path.splitext(os.path.normpath(base))[0]
                                if target != module:
                                    edges[module].add(target)
                                break
    return edges, system


def circles(edges):
    """The strongly connected groups of more than one module (Tarjan)."""
    index, low, stack, on, found = {}, {}, [], set(), []
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on.add(v)
        for w in sorted(edges.get(v, ())):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            group = []
            while True:
                w = stack.pop()
                on.discard(w)
                group.append(w)
                if w == v:
                    break
            if len(group) > 1:
                found.append(sorted(group))

    sys.setrecursionlimit(10000)
    for v in sorted(set(edges) | {t for ts in edges.values() for t in ts}):
        if v not in index:
            visit(v)
    return found


class Layout(unittest.TestCase):
    def setUp(self):
        self.edges, self.system = graph(ROOT)
        self.assertGreater(len(self.edges), 50, "the sources were not found under " + ROOT)

    def test_no_circle_of_includes(self):
        self.assertEqual(circles(self.edges), [])

    def test_no_arrow_back_up(self):
        up = []
        for source, targets in self.edges.items():
            layer = LAYERS.index(source.split(os.sep)[0])
            up += [(source, t) for t in targets if LAYERS.index(t.split(os.sep)[0]) > layer]
        self.assertEqual(up, [])

    def test_the_engine_has_no_qt(self):
        qt = [(m, h) for m, hs in self.system.items() if m.startswith("engine") for h in hs if h.startswith("Q")]
        self.assertEqual(qt, [])

    def test_the_checks_find_what_they_look_for(self):
        # A made-up circle is seen, so a pass means something.
        self.assertEqual(circles({"a": {"b"}, "b": {"c"}, "c": {"a"}, "d": {"a"}}), [["a", "b", "c"]])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
