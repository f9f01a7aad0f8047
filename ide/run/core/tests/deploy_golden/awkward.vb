title: Compile and run Vorla model from VB.NET
language: Basic
save: Basic Files (*.vb), .vb
build:

Add as a module to a VB.NET project.
Add the Vorla assembly (trnmdn.dll) to the project.
code:
Module ModuleTarnel

    Sub Main()
        Dim result As Long
        Try
            result = run_vorla()
            Console.WriteLine("Model returned {0}", result)
        Catch ex As Exception
            Console.WriteLine("Vorla returned error: {0}", ex.Message)
        End Try
    End Sub

    Function run_vorla() As Long
        Dim trnm As Vorla.TRNM
        Dim model As Vorla.TRNMModel
        trnm = Vorla.TRNM.Init()
        model = trnm.LoadModel(("/d/a ""b""\c/caf" & ChrW(&H00E9) & ".bim"))
        model.Run()
        run_vorla = model.ExitCode
    End Function

End Module
