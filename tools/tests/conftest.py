import os
import sys

TOOLS = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
REPO = os.path.dirname(TOOLS)
sys.path.insert(0, TOOLS)
