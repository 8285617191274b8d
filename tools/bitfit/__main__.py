from bitfit.cli import main

raise SystemExit(main())
