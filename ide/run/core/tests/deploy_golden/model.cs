title: Compile and run Vorla model from C#
language: C/C++
save: C# Files (*.cs), .cs
build:

Add as a file to a C#.NET project.
Add the Vorla assembly (trnmdn.dll) to the project.
code:
using System;
using Vorla;

namespace GeneratedByQEN {
	public class VorlaProb {
		[STAThread]
		public static void Main(string[] args) {
			int result;
			try {
				result = Run_Vorla();
				Console.WriteLine("Model execution returned {0}", result);
			} catch (Exception e) {
				Console.WriteLine("Vorla returned error: {0}", e.Message);
			}
		}

		public static int Run_Vorla() {
			TRNM trnm;
			TRNMModel model;
			int result;
			trnm = TRNM.Init();
			model = trnm.LoadModel("/home/u/Models/Plan.bim");
			model.Run();
			if (model.ExecStatus != TRNMRunResult.RT_OK) {
				throw new Exception("Error during execution of model - execution status " + model.ExecStatus);
			} else {
				result = model.ExitCode;
			}
			return result;
		}
	}
}
