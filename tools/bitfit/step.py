"""`python3 -m bitfit.step STEP ...`: one step of `bitfit study` with nothing
else loaded (the study workflow starts one per job)."""
import sys

from bitfit.study import main

sys.exit(main())
