"""bitfit: the suite's companion tool (genetic codes, matrices, working directories, results)."""
